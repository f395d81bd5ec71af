#pragma once

// The target of the download runs: every connection sends an 8-byte request
// (stream id, then MiB count, both little-endian 32-bit) and gets that stream
// back, one thread per connection.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/forward/support/ConnectionThreads.h"
#include "bench/forward/support/StreamPattern.h"

namespace bench {

class StreamSource {
public:
    StreamSource() = default;
    StreamSource(const StreamSource&) = delete;
    StreamSource& operator=(const StreamSource&) = delete;

    int port() const { return m_connections.port(); }

    // Client side: asks for the stream and checks every byte of it.
    static bool download(int port, uint32_t id, uint32_t mib) {
        int fd = connectLoopback(port);
        if (fd < 0) {
            return false;
        }
        uint32_t request[2] = {id, mib};
        bool good = sendAll(fd, reinterpret_cast<const char*>(request), sizeof request);
        size_t left = static_cast<size_t>(mib) << 20;
        size_t offset = streamStart(id);
        std::vector<char> buf(256 * 1024);
        while (good && left > 0) {
            ssize_t n = recv(fd, buf.data(), std::min(left, buf.size()), 0);
            if (n <= 0) {
                good = false;
                break;
            }
            good = matchesPattern(buf.data(), static_cast<size_t>(n), &offset);
            left -= static_cast<size_t>(n);
        }
        close(fd);
        return good;
    }

private:
    static void _send(int fd) {
        noDelay(fd);
        uint32_t request[2] = {0, 0};
        if (recvAll(fd, reinterpret_cast<char*>(request), sizeof request)) {
            sendPattern(fd, request[0], static_cast<size_t>(request[1]) << 20);
        }
        // Waits for the client to close first, so no byte is cut off.
        char byte;
        while (recv(fd, &byte, 1, 0) > 0) {
        }
    }

    ConnectionThreads m_connections{_send};
};

} // namespace bench
