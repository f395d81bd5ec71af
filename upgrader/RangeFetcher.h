#pragma once

#include <memory>

#include "core/String.h"
#include "net/URL.h"

namespace qk::core {
class RandomAccessFile;
}

namespace qk::util {
class RawHttpClient;
}

namespace qk::upgrader {

// Fetches one URL into one file piece by piece with HTTP range requests, so
// that a dropped connection costs only the piece in flight (the next try
// goes on from there), progress can be shown between pieces, and no file
// has to fit in memory. A server that ignores ranges answers 200 with the
// whole file, which is taken as it is (up to the HTTP client's body limit).
// The piece size follows the line's speed, aiming at about half a second a
// piece. One thread at a time.
class RangeFetcher {
public:
    static constexpr int FIRST_PIECE = 256 * 1024;
    static constexpr int MIN_PIECE = 64 * 1024;
    static constexpr int MAX_PIECE = 8 * 1024 * 1024;
    static constexpr int PIECE_TARGET_MS = 500;
    // As long as a plain GET of the main program waits.
    static constexpr int REQUEST_TIMEOUT_MS = 60000;

    // The file is created (or emptied) by the first fetchNext.
    RangeFetcher(const net::URL& url, const core::String& path);
    ~RangeFetcher();
    RangeFetcher(const RangeFetcher&) = delete;
    RangeFetcher& operator=(const RangeFetcher&) = delete;

    // Why the last fetchNext failed.
    enum class Failure {
        NONE,
        // The connection, a time-out, a passing server error: try again.
        RETRYABLE,
        // The server refused the file itself (404, 403...).
        REFUSED,
        // The file cannot be created or written.
        WRITE,
    };

    // Statuses that another request will not change: the file is gone, the
    // address is wrong, access is refused. Time-outs and throttling may pass.
    static bool isPermanentStatus(int status);

    // One request for the next piece through the client. False on failure,
    // with error() and failure() set.
    bool fetchNext(util::RawHttpClient* client);

    bool isComplete() const { return m_total >= 0 && m_received == m_total; }
    long long received() const { return m_received; }
    // -1 until a response told the size.
    long long total() const { return m_total; }
    const core::String& error() const { return m_error; }
    Failure failure() const { return m_failure; }
    // Closes the file (done before it is renamed or removed).
    void close();

private:
    bool _open();
    bool _fail(const core::String& error, Failure failure);
    bool _writeWhole(const core::Binary& body);
    bool _takeRange(const core::String& contentRange, const core::Binary& body, int requested);
    void _startOver();
    void _adaptPiece(int bytes, long long elapsedMs);

    net::URL m_url;
    core::String m_path;
    std::unique_ptr<core::RandomAccessFile> m_file;
    long long m_received = 0;
    long long m_total = -1;
    int m_piece = FIRST_PIECE;
    core::String m_error;
    Failure m_failure = Failure::NONE;
};

} // namespace qk::upgrader
