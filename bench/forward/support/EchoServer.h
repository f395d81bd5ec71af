#pragma once

// Echoes every connection (one blocking thread each): the target of the
// round-trip runs, and the far end of the idle relayed connections.

#include "bench/forward/support/ConnectionThreads.h"
#include "bench/forward/support/LoopbackSockets.h"

namespace bench {

class EchoServer {
public:
    EchoServer() = default;
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    int port() const { return m_connections.port(); }
    int accepted() const { return m_connections.accepted(); }

private:
    static void _echo(int fd) {
        noDelay(fd);
        char buf[4096];
        for (;;) {
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0 || !sendAll(fd, buf, static_cast<size_t>(n))) {
                break;
            }
        }
    }

    ConnectionThreads m_connections{_echo};
};

} // namespace bench
