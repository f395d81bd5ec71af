#pragma once

#include <functional>

#include "core/String.h"
#include "net/socket/SocketAddress.h"
#include "net/socket/SocketEventSelector.h"

namespace qk::net {
class HttpRequest;
class Socket;
} // namespace qk::net

namespace webtask {

// Opens the tunnel connection through an HTTP proxy with a CONNECT request.
// Plain TCP to the proxy and through it. Synchronous, on the calling thread.
class HttpsProxyConnector {
public:
    explicit HttpsProxyConnector(const qk::net::SocketAddress& proxy);
    HttpsProxyConnector(const HttpsProxyConnector&) = delete;
    HttpsProxyConnector& operator=(const HttpsProxyConnector&) = delete;

    // The time-out bounds the whole operation: the connection to the proxy
    // and the exchange. On success out holds the tunnelled socket.
    // keepRunning (when set) is asked every 100 ms at most; false gives up.
    bool connect(const qk::core::String& server, qk::net::Socket* out, int timeoutMs,
                 const std::function<bool()>& keepRunning = std::function<bool()>());

private:
    // Sends the request on the connected proxy socket and waits for the
    // response head; true for status 200, with the socket given back.
    bool _requestProxy(qk::net::Socket* socket, const qk::net::HttpRequest& request, int timeoutMs,
                       const std::function<bool()>& keepRunning = std::function<bool()>());

    qk::net::SocketEventSelector m_selector;
    qk::net::SocketAddress m_proxy;
};

} // namespace webtask
