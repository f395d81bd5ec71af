#pragma once

#include <functional>

#include "core/String.h"
#include "net/socket/SocketEventSelector.h"

namespace qk::net {
class Socket;
}

namespace webtask {

// Opens a plain TCP connection to "host:port" and waits for it on a selector
// of its own. Synchronous; runs on the calling thread (a forward task's).
class DirectConnector {
public:
    DirectConnector();
    DirectConnector(const DirectConnector&) = delete;
    DirectConnector& operator=(const DirectConnector&) = delete;

    // False when out is null or already holds a socket, when the server does
    // not resolve, or when the connect fails or times out (noticed on the
    // selector's one-second tick), or when keepRunning (when set) turns
    // false: it is asked every 100 ms. On success out holds the connected,
    // non-blocking socket.
    bool connnect(const qk::core::String& server, qk::net::Socket* out, int timeoutMs,
                  const std::function<bool()>& keepRunning = std::function<bool()>());

private:
    qk::net::SocketEventSelector m_selector;
};

} // namespace webtask
