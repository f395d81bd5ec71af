#pragma once

#include <functional>
#include <memory>

#include "core/Binary.h"
#include "core/String.h"
#include "core/Timer.h"
#include "net/socket/SocketEventSelector.h"
#include "util/IHttpAccess.h"

namespace qk::net {
class HttpClientChannel;
class Socket;
class SocketAddress;
class URL;
} // namespace qk::net

namespace qk::util {

// One blocking HTTP/1.1 exchange at a time over plain TCP. It connects to the
// host named in the request's Host header, pumps its own selector until the
// response is complete or the time given is used up, and keeps the
// connection for the next request to the same Host while the keep-alive
// timer runs. A kept connection is checked before reuse; one the server has
// closed meanwhile is replaced by a new connection.
//
// One thread at a time: a client may pass from thread to thread (the caller
// orders the uses, as a lock does), and between requests its selector and
// kept connection belong to no thread. A second request from inside the
// first (a hook, cancelCheck) is refused.
class RawHttpClient : public IHttpAccess {
public:
    // The most body bytes a response may have (API replies and index files;
    // large downloads go through the outside upgrader).
    static constexpr int BODY_LIMIT = 64 * 1024 * 1024;
    static constexpr int KEEP_CAPACITY = 10240;
    // Cap of one connect attempt, so the other addresses of a host still get
    // their chance within the deadline.
    static constexpr int CONNECT_TIMEOUT_MS = 7000;

    // keepAliveMs: how long a connection is kept after an exchange; 0 or
    // less keeps none.
    explicit RawHttpClient(int keepAliveMs);
    ~RawHttpClient() override;

    RawHttpClient(const RawHttpClient&) = delete;
    RawHttpClient& operator=(const RawHttpClient&) = delete;

    // https: refused at once (no secure transport exists). False also while
    // another request runs. timeoutMs bounds the whole exchange, connect
    // included.
    bool request(const net::HttpRequest& request, net::HttpResponse* response, bool https,
                 int timeoutMs) override;
    bool request(const net::HttpRequest& request, net::HttpResponse* response, int timeoutMs);
    // GET / POST of the URL's path and query (never its fragment) with Host
    // and Connection: Keep-Alive; POST adds Content-Length. The scheme is not
    // looked at.
    bool get(const net::URL& url, net::HttpResponse* response, int timeoutMs);
    bool post(const net::URL& url, const core::Binary& body, net::HttpResponse* response, int timeoutMs);

    // The path, or "/" when empty, then "?" and the query when there is one.
    static core::String requestTarget(const net::URL& url);

    // The cancel flag, or else what cancelCheck answers.
    bool isAborted();
    // One pass of the selector (10 ms at most).
    void poll();

    // Called with a flag that starts false; setting it cancels the running
    // request within about 10 ms.
    std::function<void(bool&)> cancelCheck;

private:
    static net::HttpRequest _keepAliveRequest(const core::String& method, const net::URL& url);
    // isAborted(), and once it has answered true it stays true for the rest
    // of the request.
    bool _cancelled();
    bool _exchange(const net::HttpRequest& request, net::HttpResponse* response, int timeoutMs);
    bool _connectHost(const core::String& host, int port, int timeoutMs, net::Socket* out);
    bool _connect(const net::SocketAddress& address, int timeoutMs, net::Socket* out);
    // closing: set when the server announced it closes the connection.
    bool _requestOnChannel(const net::HttpRequest& request, net::HttpResponse* response, int timeoutMs,
                           bool* closing);
    void _dropChannel();

    bool m_busy = false;
    bool m_aborted = false;
    net::SocketEventSelector m_selector;
    std::unique_ptr<net::HttpClientChannel> m_channel;
    core::Timer m_keepAlive;
    core::String m_lastHost;
};

} // namespace qk::util
