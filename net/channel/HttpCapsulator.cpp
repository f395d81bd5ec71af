/*
 * Frames start lines, headers, content and chunks as bytes on a StreamBuffer and parses them back
 * from its front. The read methods inspect the unread bytes in place and consume them only once
 * the whole piece is there, so after a false result the buffer is unchanged and the call can be
 * repeated when more has arrived. Nothing here records which piece comes next: the caller must
 * read the start line, then the headers, then content or chunks. Once m_malformed is set, all of
 * these reads except readContent refuse.
 */
#include "net/channel/HttpCapsulator.h"

#include <string_view>

#include "core/Assert.h"
#include "core/Integer.h"
#include "core/io/StreamBuffer.h"

namespace qk::net {

using core::Binary;
using core::Dictionary;
using core::String;

namespace {

const String CRLF_TEXT(u"\r\n");

// The view points into the buffer's own memory, so whatever is needed from it must be copied out
// before the buffer is changed.
std::string_view unread(const core::StreamBuffer* buffer) {
    return std::string_view(reinterpret_cast<const char*>(buffer->data()),
                            static_cast<size_t>(buffer->length()));
}

String utf8(std::string_view bytes) {
    return Binary(bytes.data(), static_cast<int>(bytes.size())).toString();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The chunk size of a size line (without its CR LF), or -1 when the line has
// no leading digits, is followed by anything but an extension or blanks, or
// names a size no buffer could hold.
long long parseChunkSize(std::string_view line) {
    long long size = 0;
    size_t i = 0;
    for (; i < line.size() && hexDigit(line[i]) >= 0; ++i) {
        // Checked before the multiplication, this keeps the result at or below 0x7FFFFFFF, so
        // readChunk can cast it to int. "7FFFFFFF" passes; for "80000000" the first seven digits
        // already give 0x8000000, above the bound of 0x7FFFFFF.
        if (size > (0x7FFFFFFFLL >> 4)) {
            return -1;
        }
        size = size * 16 + hexDigit(line[i]);
    }
    if (i == 0) {
        return -1;
    }
    // "1A;x=1" gives 26, while "1Ag" is refused.
    if (i < line.size() && line[i] != ';' && line[i] != ' ' && line[i] != '\t') {
        return -1;
    }
    return size;
}

// A lone CR or LF in a request line or header piece would let outside text
// (a URL, a cookie a server set) start a line of its own on the wire.
bool holdsLineBreak(const String& text) {
    return text.indexOf(u'\r') >= 0 || text.indexOf(u'\n') >= 0;
}

// Whether bytes that hold no complete terminator can still become a piece of
// at most limit bytes: they are within the limit, or what lies beyond it is the
// start of the terminator. So the verdict does not depend on where the stream
// happens to be split.
bool mayEndWithin(std::string_view bytes, std::string_view terminator, int limit) {
    const size_t cap = static_cast<size_t>(limit);
    if (bytes.size() <= cap) {
        return true;
    }
    // With a limit of 65536 and CR LF as terminator, 65537 bytes ending in CR still pass: the CR
    // may be the terminator's first byte, which leaves a piece of exactly 65536.
    for (size_t k = 1; k < terminator.size(); ++k) {
        if (bytes.size() - k <= cap && bytes.substr(bytes.size() - k) == terminator.substr(0, k)) {
            return true;
        }
    }
    return false;
}

} // namespace

HttpCapsulator::HttpCapsulator(core::StreamBuffer* buffer) : m_sb(buffer) {}

bool HttpCapsulator::_write(const Binary& bytes) {
    return m_sb->write(bytes);
}

bool HttpCapsulator::writeRequestLine(const String& method, const String& path, const String& version) {
    // Tested before anything is written, so a refused request line leaves the buffer untouched.
    if (!m_sb || holdsLineBreak(method) || holdsLineBreak(path) || holdsLineBreak(version)) {
        return false;
    }
    String line = method;
    line.append(u' ');
    line.append(path);
    line.append(u' ');
    line.append(version);
    line.append(CRLF_TEXT);
    return _write(line.toBinary());
}

bool HttpCapsulator::writeStatusLine(const String& version, int code, const String& reason) {
    if (!m_sb) {
        return false;
    }
    String line = version;
    line.append(u' ');
    line.append(core::Integer(code).toString());
    line.append(u' ');
    line.append(reason);
    line.append(CRLF_TEXT);
    return _write(line.toBinary());
}

bool HttpCapsulator::writeHeaders(const Dictionary<String>& headers) {
    if (!m_sb) {
        return false;
    }
    // The block is collected first and written in one go, so a bad name or value halfway through
    // leaves no partial headers in the buffer.
    String block;
    for (const auto& [name, value] : headers) {
        if (holdsLineBreak(name)) {
            return false;
        }
        // A value may hold several lines joined by CR LF, the form in which readHeaders stores
        // repeated names, and each becomes a header line of its own. Empty pieces are skipped, so
        // a header with an empty value is not sent at all.
        int start = 0;
        while (start < value.length()) {
            int end = value.indexOf(CRLF_TEXT, start);
            if (end < 0) {
                end = value.length();
            }
            if (end > start) {
                const String piece(value.data() + start, end - start);
                if (holdsLineBreak(piece)) {
                    return false;
                }
                block.append(name);
                block.append(String(u": "));
                block.append(piece);
                block.append(CRLF_TEXT);
            }
            // After the last piece end equals the length, so this steps beyond it and ends the
            // loop.
            start = end + 2;
        }
    }
    block.append(CRLF_TEXT);
    return _write(block.toBinary());
}

bool HttpCapsulator::writeContent(const Binary& content) {
    if (!m_sb) {
        return false;
    }
    return _write(content);
}

bool HttpCapsulator::writeChunk(const Binary& data) {
    if (!m_sb) {
        return false;
    }
    // 26 bytes of data are announced as "1a". Empty data gives "0", CR LF, CR LF, which is the
    // final chunk, so passing none ends the body.
    Binary chunk = core::Integer(data.length()).toHexString().toBinary();
    chunk.append("\r\n");
    chunk.append(data);
    chunk.append("\r\n");
    return _write(chunk);
}

int HttpCapsulator::find(int offset, const Binary& pattern) const {
    if (!m_sb || offset < 0 || offset > m_sb->length()) {
        return -1;
    }
    const size_t at = unread(m_sb).find(
        std::string_view(pattern.data(), static_cast<size_t>(pattern.length())), static_cast<size_t>(offset));
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

int HttpCapsulator::_findLineEnd() {
    const size_t at = unread(m_sb).find("\r\n");
    if (at == std::string_view::npos) {
        // A missing line end is normal while input is still arriving; only a line that can no
        // longer fit the limit is an error.
        if (!mayEndWithin(unread(m_sb), "\r\n", HEAD_LIMIT)) {
            m_malformed = true;
        }
        return -1;
    }
    // The same limit applies when the line end is already there, so the outcome does not depend on
    // how the input was split.
    if (at > static_cast<size_t>(HEAD_LIMIT)) {
        m_malformed = true;
        return -1;
    }
    return static_cast<int>(at);
}

bool HttpCapsulator::_readLine3(String* first, String* second, String* rest) {
    if (!m_sb || m_malformed) {
        return false;
    }
    const int end = _findLineEnd();
    if (end < 0) {
        return false;
    }
    std::string_view line = unread(m_sb).substr(0, static_cast<size_t>(end));
    std::string_view pieces[3];
    // "HTTP/1.1 404 Not Found" gives "HTTP/1.1", "404" and "Not Found". When a blank is missing,
    // the piece takes the whole remainder and the later ones are empty.
    for (int i = 0; i < 2; ++i) {
        const size_t blank = line.find(' ');
        pieces[i] = line.substr(0, blank);
        line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    }
    pieces[2] = line;
    *first = utf8(pieces[0]);
    *second = utf8(pieces[1]);
    *rest = utf8(pieces[2]);
    m_sb->skip(end + 2);
    return true;
}

// Any of the out pointers may be null; the line is consumed all the same.
bool HttpCapsulator::readStatusLine(String* version, int* status, String* reason) {
    String statusText;
    String versionText;
    String reasonText;
    if (!_readLine3(&versionText, &statusText, &reasonText)) {
        return false;
    }
    if (version) {
        *version = versionText;
    }
    if (status) {
        *status = statusText.toInt();
    }
    if (reason) {
        *reason = reasonText;
    }
    return true;
}

bool HttpCapsulator::readRequestLine(String* method, String* path, String* version) {
    String methodText;
    String pathText;
    String versionText;
    if (!_readLine3(&methodText, &pathText, &versionText)) {
        return false;
    }
    if (method) {
        *method = methodText;
    }
    if (path) {
        *path = pathText;
    }
    if (version) {
        *version = versionText;
    }
    return true;
}

bool HttpCapsulator::readHeaders(Dictionary<String>* headers) {
    if (!m_sb || !headers || m_malformed) {
        return false;
    }
    const std::string_view bytes = unread(m_sb);
    // A message without headers has just this one CR LF after its start line. The search below
    // would miss it, or match a later blank line in the body.
    if (bytes.substr(0, 2) == "\r\n") {
        headers->clear();
        m_sb->skip(2);
        return true;
    }
    const size_t end = bytes.find("\r\n\r\n");
    if (end == std::string_view::npos || end > static_cast<size_t>(HEAD_LIMIT)) {
        if (end != std::string_view::npos || !mayEndWithin(bytes, "\r\n\r\n", HEAD_LIMIT)) {
            m_malformed = true;
        }
        return false;
    }
    headers->clear();
    // The last header's own CR LF is cut off with the terminator, so that line ends where the
    // block ends.
    std::string_view block = bytes.substr(0, end);
    while (!block.empty()) {
        const size_t colon = block.find(':');
        const String name = utf8(block.substr(0, colon));
        block = colon == std::string_view::npos ? std::string_view() : block.substr(colon + 1);
        const size_t lineEnd = block.find("\r\n");
        String value = utf8(block.substr(0, lineEnd));
        value.trim();
        block = lineEnd == std::string_view::npos ? std::string_view() : block.substr(lineEnd + 2);
        // This must be asked before operator[] below, which creates the missing entry and would
        // make every name look repeated.
        const bool present = headers->contains(name);
        String& stored = (*headers)[name];
        if (present) {
            stored.append(CRLF_TEXT);
            stored.append(value);
        } else {
            stored = value;
        }
    }
    m_sb->skip(static_cast<int>(end) + 4);
    return true;
}

bool HttpCapsulator::readContent(Binary* out, int length) {
    if (!m_sb) {
        return false;
    }
    // The length is a minimum, not an amount to take: with length 10 and 15 bytes buffered, all 15
    // are handed over.
    if (length >= 0 && m_sb->length() < length) {
        return false;
    }
    if (m_sb->isEmpty()) {
        if (out) {
            out->clear();
        }
        return true;
    }
    if (out) {
        // The read stands outside the assertion, so it happens whether or not QK_ASSERT evaluates
        // its argument.
        const bool taken = m_sb->read(out, m_sb->length());
        QK_ASSERT(taken);
    } else {
        m_sb->clear();
    }
    return true;
}

bool HttpCapsulator::readChunk(Binary* out) {
    if (!m_sb || m_malformed) {
        return false;
    }
    const int lineEnd = _findLineEnd();
    if (lineEnd < 0) {
        return false;
    }
    const long long size = parseChunkSize(unread(m_sb).substr(0, static_cast<size_t>(lineEnd)));
    if (size < 0) {
        m_malformed = true;
        return false;
    }
    // For "5", CR LF, "hello", CR LF, lineEnd is 1 and needed is 1 + 2 + 5 + 2 = 10. The sum is
    // made in long long because a size near the int maximum would overflow. While bytes are
    // missing nothing is consumed, so the next call parses the size line again.
    const long long needed = lineEnd + 2LL + size + 2LL;
    if (m_sb->length() < needed) {
        return false;
    }
    m_sb->skip(lineEnd + 2);
    const int chunkSize = static_cast<int>(size);
    if (out) {
        if (chunkSize == 0) {
            out->clear();
        } else {
            const bool taken = m_sb->read(out, chunkSize);
            QK_ASSERT(taken);
        }
    } else {
        m_sb->skip(chunkSize);
    }
    m_sb->skip(2);
    return true;
}

} // namespace qk::net
