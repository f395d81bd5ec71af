/*
 * Reaches a server through a proxy in two stages: DirectConnector opens the TCP connection, then
 * _requestProxy() sends CONNECT and runs m_selector until the channel reports a response or a
 * close. The socket passes from proxySocket into the channel and back, and reaches the caller only
 * after status 200.
 */
#include "webtask/forward/HttpsProxyConnector.h"

#include "core/Timer.h"
#include "net/channel/HttpClientChannel.h"
#include "net/channel/HttpRequest.h"
#include "net/channel/HttpResponse.h"
#include "net/socket/Socket.h"
#include "webtask/forward/DirectConnector.h"

namespace webtask {

using qk::core::String;
using qk::net::Socket;

static constexpr int PROXY_TICK_MS = 1000;
// Steps of the exchange loop: the response head is small and usually quick.
static constexpr int EXCHANGE_STEP_MS = 10;
static constexpr int PROXY_BUFFER_LIMIT = 10485760;
static constexpr int PROXY_KEEP_CAPACITY = 10240;

HttpsProxyConnector::HttpsProxyConnector(const qk::net::SocketAddress& proxy)
    : m_selector(PROXY_TICK_MS), m_proxy(proxy) {}

bool HttpsProxyConnector::connect(const String& server, Socket* out, int timeoutMs,
                                  const std::function<bool()>& keepRunning) {
    if (out == nullptr || (m_proxy.ip.value == 0 && m_proxy.port == 0)) {
        return false;
    }
    // One timer covers both stages: if reaching the proxy takes 4 of 15 seconds, the exchange gets
    // the remaining 11.
    qk::core::Timer timer(timeoutMs);
    Socket proxySocket;
    DirectConnector direct;
    if (!direct.connnect(m_proxy.toString(), &proxySocket, timer.remaining(), keepRunning)) {
        return false;
    }

    String target = server;
    int colon = target.indexOf(u':');
    if (colon < 0 || colon == target.length() - 1) {
        target += u":80";
    }
    qk::net::HttpRequest request;
    request.method = u"CONNECT";
    request.path = target;
    request.version = u"HTTP/1.1";
    request.headers[String(u"Host")] = target;

    if (!_requestProxy(&proxySocket, request, timer.remaining(), keepRunning)) {
        return false;
    }
    // Touched only now, so a failed attempt leaves the caller's socket as it was.
    out->swap(proxySocket);
    return true;
}

bool HttpsProxyConnector::_requestProxy(Socket* socket, const qk::net::HttpRequest& request, int timeoutMs,
                                        const std::function<bool()>& keepRunning) {
    // An idle interval of 0 would switch the channel's time-out off and let a
    // silent proxy hold the task for ever; a used-up budget fails instead.
    if (timeoutMs <= 0) {
        return false;
    }
    qk::net::HttpClientChannel channel(socket, &m_selector, PROXY_BUFFER_LIMIT, PROXY_KEEP_CAPACITY);
    channel.idleTimer.restart(timeoutMs);
    if (!channel.sendRequest(request)) {
        return false;
    }
    bool done = false;
    bool success = false;
    channel.onResponse = [&](qk::net::HttpResponse& response) {
        // Any other status, such as 407, also ends the wait but counts as a refusal.
        success = response.status == 200;
        done = true;
    };
    // A close before any response ends the loop with success still false.
    channel.onClose = [&] { done = true; };
    while (!done) {
        if (keepRunning && !keepRunning()) {
            return false;
        }
        m_selector.run(EXCHANGE_STEP_MS);
    }
    // Takes the socket back out of the channel, which is destroyed on return; the validity check
    // then covers a connection lost after the 200.
    channel.exportSocket(socket);
    return success && socket->isValid();
}

} // namespace webtask
