/*
 * Fetches a URL into a file with repeated range requests, each starting at m_received, the number
 * of bytes taken so far. fetchNext() opens the file when needed, sends one request and sorts the
 * answer by status: 200 brings the whole file, 206 a piece, and 416 may mean that the end was
 * already reached. m_total is -1 while the size is unknown, and the file is complete once both
 * numbers agree. The caller repeats fetchNext() until then and decides by failure() whether a
 * failed call is worth another try.
 */
#include "upgrader/RangeFetcher.h"

#include <algorithm>

#include "core/Integer.h"
#include "core/Long.h"
#include "core/System.h"
#include "core/io/RandomAccessFile.h"
#include "net/channel/HttpRequest.h"
#include "net/channel/HttpResponse.h"
#include "util/RawHttpClient.h"

namespace qk::upgrader {

using core::Binary;
using core::RandomAccessFile;
using core::String;

namespace {

// Takes digits only, without sign or space. The limit of 18 digits keeps the value within a long
// long.
bool parseNumber(const String& digits, long long* out) {
    if (digits.isEmpty() || digits.length() > 18) {
        return false;
    }
    for (int i = 0; i < digits.length(); ++i) {
        if (digits[i] < u'0' || digits[i] > u'9') {
            return false;
        }
    }
    *out = digits.toLong();
    return true;
}

// "bytes FIRST-LAST/TOTAL", TOTAL may be "*" (-1); or "bytes */TOTAL" of a
// refused range, which gives FIRST and LAST -1. False for anything else.
bool parseContentRange(const String& text, long long* first, long long* last, long long* total) {
    String rest = text;
    rest.trim();
    if (rest.toLower().left(6) != u"bytes ") {
        return false;
    }
    rest = rest.substring(6, rest.length());
    rest.trim();
    const int slash = rest.indexOf(u'/');
    if (slash < 0) {
        return false;
    }
    const String range = rest.left(slash);
    const String size = rest.substring(slash + 1, rest.length());
    *total = -1;
    if (size != u"*" && !parseNumber(size, total)) {
        return false;
    }
    if (range == u"*") {
        *first = -1;
        *last = -1;
        return *total >= 0;
    }
    const int dash = range.indexOf(u'-');
    // LAST is itself part of the range, so it must lie below TOTAL: "0-99/100" passes, "0-100/100"
    // does not.
    return dash > 0 && parseNumber(range.left(dash), first) &&
           parseNumber(range.substring(dash + 1, range.length()), last) && *last >= *first &&
           (*total < 0 || *last < *total);
}

} // namespace

RangeFetcher::RangeFetcher(const net::URL& url, const String& path) : m_url(url), m_path(path) {}

// 404 is permanent; 408, 429 and the 5xx statuses are not. Neither is a negative status, which
// UpgraderJob reports as a failed connection.
bool RangeFetcher::isPermanentStatus(int status) {
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

// Defined here because the header only declares RandomAccessFile, and the unique_ptr needs the
// complete type to delete it.
RangeFetcher::~RangeFetcher() = default;

void RangeFetcher::close() {
    m_file.reset();
}

bool RangeFetcher::_fail(const String& error, Failure failure) {
    m_error = error;
    m_failure = failure;
    return false;
}

bool RangeFetcher::_open() {
    if (m_file) {
        return true;
    }
    m_file = std::make_unique<RandomAccessFile>(m_path, RandomAccessFile::OpenMode::OPEN_ALWAYS,
                                                RandomAccessFile::Access::READ_WRITE,
                                                RandomAccessFile::Share::READ);
    // What an earlier run left at this path is emptied, not continued. Later calls find m_file set
    // and return above, so the pieces of this run survive a failed request.
    if (!m_file->isOpen() || !m_file->setLength(0)) {
        m_file.reset();
        return false;
    }
    m_received = 0;
    return true;
}

// The next request asks from byte 0 again; the piece size learned so far is kept.
void RangeFetcher::_startOver() {
    m_received = 0;
    m_total = -1;
    if (m_file) {
        m_file->setLength(0);
    }
}

bool RangeFetcher::_writeWhole(const Binary& body) {
    // Overwrites any pieces held from byte 0, then cuts the file to the body's length so that no
    // older tail remains.
    if (!m_file->write(body, 0) || !m_file->setLength(body.length())) {
        return _fail(u"写入文件失败：" + m_path, Failure::WRITE);
    }
    m_received = body.length();
    m_total = body.length();
    return true;
}

bool RangeFetcher::_takeRange(const String& contentRange, const Binary& body, int requested) {
    long long first = 0;
    long long last = 0;
    long long total = 0;
    // The piece must join on exactly and be as long as its header says: with 262144 bytes held,
    // "262144-524287" needs a body of 524287 - 262144 + 1 = 262144 bytes.
    if (!parseContentRange(contentRange, &first, &last, &total) || first != m_received ||
        last - first + 1 != body.length()) {
        _startOver();
        return _fail(u"服务器返回的数据范围不对", Failure::RETRYABLE);
    }
    // The file changed on the server between two pieces: what we hold is
    // of another file.
    if (m_total >= 0 && total != m_total) {
        _startOver();
        return _fail(u"服务器上的文件在下载时改变了", Failure::RETRYABLE);
    }
    if (!m_file->write(body, m_received)) {
        return _fail(u"写入文件失败：" + m_path, Failure::WRITE);
    }
    // Moves on only after the write succeeded, so a failed write is not counted as received.
    m_received += body.length();
    m_total = total;
    // A server that does not tell the size ends the file with a short piece.
    if (total < 0 && body.length() < requested) {
        // If the end falls exactly on a piece's end, no short piece comes, and the 416 branch of
        // fetchNext can settle the size.
        m_total = m_received;
    }
    return true;
}

void RangeFetcher::_adaptPiece(int bytes, long long elapsedMs) {
    // 262144 bytes in 250 ms give 262144 * 500 / 250 = 524288 for the next piece. The product is
    // formed in long long because 8 MB * 500 exceeds an int, and max() prevents a division by 0
    // ms.
    const long long perTarget = static_cast<long long>(bytes) * PIECE_TARGET_MS / std::max(elapsedMs, 1LL);
    m_piece = static_cast<int>(std::clamp<long long>(perTarget, MIN_PIECE, MAX_PIECE));
}

bool RangeFetcher::fetchNext(util::RawHttpClient* client) {
    m_error.clear();
    m_failure = Failure::NONE;
    if (isComplete()) {
        return true;
    }
    if (!_open()) {
        return _fail(u"无法创建文件：" + m_path, Failure::WRITE);
    }
    net::HttpRequest request;
    request.method = String(u"GET");
    request.version = String(u"HTTP/1.1");
    request.path = util::RawHttpClient::requestTarget(m_url);
    request.headers[String(u"Host")] = m_url.host;
    request.headers[String(u"Connection")] = String(u"Keep-Alive");
    // Both ends of a range are included, hence the - 1: the first request asks for
    // "bytes=0-262143", which is 262144 bytes.
    request.headers[String(u"Range")] = u"bytes=" + core::Long(m_received).toString() + u"-" +
                                        core::Long(m_received + m_piece - 1).toString();
    net::HttpResponse response;
    const long long started = core::System::tickCount();
    if (!client->request(request, &response, REQUEST_TIMEOUT_MS)) {
        return _fail(u"连接服务器失败或超时", Failure::RETRYABLE);
    }
    if (response.status == 200) {
        return _writeWhole(response.body);
    }
    if (response.status == 206) {
        // m_piece must still be the size that was requested, so _adaptPiece comes after this.
        if (!_takeRange(response.header(u"Content-Range"), response.body, m_piece)) {
            return false;
        }
        _adaptPiece(response.body.length(), core::System::tickCount() - started);
        return true;
    }
    if (response.status == 416) {
        // Asked past the end: the file is as long as what we hold (an empty
        // file answers its first range so).
        long long first = 0;
        long long last = 0;
        long long total = -1;
        if (parseContentRange(response.header(u"Content-Range"), &first, &last, &total) && first < 0 &&
            total == m_received) {
            m_total = total;
            return true;
        }
        _startOver();
        return _fail(u"服务器拒绝了请求的数据范围", Failure::RETRYABLE);
    }
    return _fail(u"服务器返回状态 " + core::Integer(response.status).toString(),
                 isPermanentStatus(response.status) ? Failure::REFUSED : Failure::RETRYABLE);
}

} // namespace qk::upgrader
