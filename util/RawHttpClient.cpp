/*
 * Turns a blocking call into selector-driven channel work: request() refuses nesting, _exchange()
 * picks the kept channel or connects a new one, and _requestOnChannel() pumps the selector until a
 * callback, a cancellation or the deadline ends the wait. A timer started in _exchange() hands its
 * remaining time to each later stage, so connecting and waiting share one budget. A request that
 * fails on a channel drops it, so a half-used connection is not offered to the next one.
 */
#include "util/RawHttpClient.h"

#include <algorithm>

#include "core/Array.h"
#include "core/Integer.h"
#include "net/URL.h"
#include "net/channel/HttpClientChannel.h"
#include "net/channel/HttpRequest.h"
#include "net/channel/HttpResponse.h"
#include "net/socket/IpAddress.h"
#include "net/socket/Socket.h"
#include "net/socket/SocketAddress.h"
#include "net/socket/TcpSocketConnector.h"

namespace qk::util {

using core::Array;
using core::String;
using core::Timer;
using net::HttpClientChannel;
using net::HttpRequest;
using net::HttpResponse;
using net::IpAddress;
using net::Socket;
using net::SocketAddress;

namespace {

const String CONTENT_LENGTH(u"Content-Length");

} // namespace

RawHttpClient::RawHttpClient(int keepAliveMs) : m_selector(0), m_keepAlive(keepAliveMs) {}

RawHttpClient::~RawHttpClient() {
    // The channel was built with a pointer to m_selector, so it goes while the selector still
    // exists.
    _dropChannel();
}

void RawHttpClient::_dropChannel() {
    m_channel.reset();
}

bool RawHttpClient::request(const HttpRequest& request, HttpResponse* response, bool https, int timeoutMs) {
    // Refused before m_aborted is touched: a nested call must not clear the cancellation of the
    // request around it.
    if (https || m_busy) {
        return false;
    }
    m_busy = true;
    m_aborted = false;
    const bool ok = _exchange(request, response, timeoutMs);
    // Cleared again so that isAborted() between requests asks cancelCheck instead of repeating an
    // old answer.
    m_aborted = false;
    m_busy = false;
    // The kept connection waits for whichever thread sends the next request.
    m_selector.releaseThread();
    return ok;
}

bool RawHttpClient::request(const HttpRequest& request, HttpResponse* response, int timeoutMs) {
    return this->request(request, response, false, timeoutMs);
}

String RawHttpClient::requestTarget(const net::URL& url) {
    String target = url.path.isEmpty() ? String(u"/") : url.path;
    if (!url.query.isEmpty()) {
        target.append(u'?');
        target.append(url.query);
    }
    return target;
}

// The request line and the headers get() and post() both send.
HttpRequest RawHttpClient::_keepAliveRequest(const String& method, const net::URL& url) {
    HttpRequest request;
    request.method = method;
    request.version = String(u"HTTP/1.1");
    request.path = requestTarget(url);
    // _exchange() takes the address to connect to from this header, so a port other than 80 has to
    // be part of url.host.
    request.headers[String(u"Host")] = url.host;
    request.headers[String(u"Connection")] = String(u"Keep-Alive");
    return request;
}

bool RawHttpClient::get(const net::URL& url, HttpResponse* response, int timeoutMs) {
    HttpRequest request = _keepAliveRequest(String(u"GET"), url);
    return this->request(request, response, timeoutMs);
}

bool RawHttpClient::post(const net::URL& url, const core::Binary& body, HttpResponse* response,
                         int timeoutMs) {
    HttpRequest request = _keepAliveRequest(String(u"POST"), url);
    request.headers[CONTENT_LENGTH] = core::Integer(body.length()).toString();
    request.body = body;
    return this->request(request, response, timeoutMs);
}

bool RawHttpClient::isAborted() {
    if (m_aborted) {
        return true;
    }
    // The hook runs on the requesting thread, again on each pass of a wait loop, so a slow one
    // delays the exchange.
    if (cancelCheck) {
        bool cancel = false;
        cancelCheck(cancel);
        return cancel;
    }
    return false;
}

void RawHttpClient::poll() {
    m_selector.run(10);
    // A hook may call this during a request; the selector then still belongs to that request and
    // must not be released.
    if (!m_busy) {
        m_selector.releaseThread();
    }
}

bool RawHttpClient::_cancelled() {
    // The latch matters when the hook answers true just once: _connect() stops on it, and
    // _connectHost() must still see it before trying the next address.
    if (isAborted()) {
        m_aborted = true;
    }
    return m_aborted;
}

bool RawHttpClient::_exchange(const HttpRequest& request, HttpResponse* response, int timeoutMs) {
    // Tested first, so a request cancelled up front leaves the kept connection untouched.
    if (_cancelled()) {
        return false;
    }
    const Timer deadline(timeoutMs);

    const String& hostHeader = request.headers.value(String(u"Host"));
    // For "host:8080" the colon is at 4: the name is the first 4 units and the port text starts at
    // 5. "host:" keeps port 80.
    const int colon = hostHeader.indexOf(u':');
    const String hostName = colon < 0 ? hostHeader : hostHeader.left(colon);
    int port = 80;
    if (colon >= 0 && colon + 1 < hostHeader.length()) {
        port = hostHeader.substring(colon + 1, hostHeader.length()).toInt();
        // _connectHost() casts the port to unsigned short, where 65536 would wrap to 0.
        if (port <= 0 || port > 65535) {
            return false;
        }
    }

    // The null test comes first because isReusable() needs a channel. Hosts are compared as exact
    // text, so "host" and "host:80" do not share a connection.
    const bool reuse =
        m_channel && !m_keepAlive.isTimeout() && hostHeader == m_lastHost && m_channel->isReusable();
    if (!reuse) {
        _dropChannel();
        Socket socket;
        if (!_connectHost(hostName, port, deadline.remaining(), &socket)) {
            return false;
        }
        m_channel = std::make_unique<HttpClientChannel>(&socket, &m_selector, BODY_LIMIT, KEEP_CAPACITY);
    }

    bool closing = false;
    if (!_requestOnChannel(request, response, deadline.remaining(), &closing)) {
        _dropChannel();
        return false;
    }
    // The keep-alive time counts from the end of the exchange. With keepAliveMs 0 the timer has
    // already run out at the test below, and the channel goes at once.
    m_keepAlive.restart();
    m_lastHost = hostHeader;
    // A server that answered "Connection: close" is about to close: a request
    // sent before its close arrives would be lost.
    if (m_keepAlive.isTimeout() || closing) {
        _dropChannel();
    }
    return true;
}

bool RawHttpClient::_connectHost(const String& host, int port, int timeoutMs, Socket* out) {
    // Started before the name lookup, so time spent resolving is taken off what the connect
    // attempts may use.
    const Timer deadline(timeoutMs);
    Array<IpAddress> addresses;
    if (IpAddress::isValid(host)) {
        addresses.append(IpAddress(host));
    } else {
        addresses = IpAddress::resolve(host);
    }
    // With 10000 ms left and two addresses, the first attempt may take 7000 ms and the second gets
    // the remaining 3000. No addresses means false.
    for (int i = 0; i < addresses.count(); ++i) {
        if (deadline.isTimeout() || _cancelled()) {
            return false;
        }
        if (_connect(SocketAddress(addresses[i], static_cast<unsigned short>(port)), deadline.remaining(),
                     out)) {
            return true;
        }
    }
    return false;
}

bool RawHttpClient::_connect(const SocketAddress& address, int timeoutMs, Socket* out) {
    // out must come in empty, since its validity is the result at the end.
    if (!out || out->isValid()) {
        return false;
    }
    net::TcpSocketConnector connector(&m_selector);
    connector.connect(
        address,
        [out](Socket* connected) {
            if (connected) {
                out->swap(*connected);
            }
        },
        std::min(timeoutMs, CONNECT_TIMEOUT_MS));
    // This loop has no clock of its own; it relies on the timeout handed to the connector.
    while (connector.isConnecting() && !_cancelled()) {
        m_selector.run(10);
    }
    return out->isValid();
}

bool RawHttpClient::_requestOnChannel(const HttpRequest& request, HttpResponse* response, int timeoutMs,
                                      bool* closing) {
    const Timer deadline(timeoutMs);
    if (deadline.remaining() == 0) {
        return false;
    }
    HttpClientChannel* channel = m_channel.get();
    // Inactivity ends the exchange too; the deadline bounds it as a whole, so
    // a server that trickles bytes cannot hold the thread.
    channel->idleTimer.restart(timeoutMs);
    if (!channel->sendRequest(request)) {
        return false;
    }

    // done ends the wait, ok records an accepted response. A close sets done alone, so closing
    // before a response means failure.
    bool done = false;
    bool ok = false;
    channel->onResponse = [&done, &ok, response, closing](HttpResponse& received) {
        if (done) {
            return;
        }
        done = true;
        *closing = received.header(String(u"Connection")).toLower() == String(u"close");
        // A 304's length is that of the content it stands for, never sent.
        const bool bodiless = received.status == 204 || received.status == 304;
        // A Content-Length of 100 with 60 body bytes ends the wait with ok still false, and the
        // caller's response stays unwritten.
        if (!bodiless && received.hasHeader(CONTENT_LENGTH) &&
            received.header(CONTENT_LENGTH).toInt() != received.body.length()) {
            return;
        }
        if (response) {
            *response = std::move(received);
        }
        ok = true;
    };
    channel->onClose = [&done] { done = true; };

    while (!done && !deadline.isTimeout()) {
        if (_cancelled()) {
            break;
        }
        m_selector.run(10);
    }
    // The kept channel must not call into this finished exchange later.
    channel->onResponse = nullptr;
    channel->onClose = nullptr;
    return ok;
}

} // namespace qk::util
