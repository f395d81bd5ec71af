/*
 * Sends HTTP requests over a TCP channel and turns the received bytes into responses. Outgoing
 * data is framed in m_writeBuffer, then taken out whole and sent. Incoming data gathers in
 * m_readBuffer, from which m_reader builds responses that reach onResponse through _deliver. A
 * full buffer or a parse failure aborts the channel.
 */
#include "net/channel/HttpClientChannel.h"

#include <climits>

#include "core/Assert.h"
#include "net/channel/HttpCapsulator.h"
#include "net/channel/HttpRequest.h"
#include "net/channel/HttpResponse.h"

namespace qk::net {

using core::Binary;

namespace {

// The receive credit is given back after every read, so it stays at this.
constexpr int RECV_CREDIT = 1048576;

// Room for the status line and the header block on top of the body.
int readLimit(int bufferLimit) {
    // Computed in long long so that a bufferLimit near INT_MAX cannot overflow before it is
    // capped. A limit of 1048576 becomes 1048576 + 131072 = 1179648.
    const long long limit = static_cast<long long>(bufferLimit) + 2LL * HttpCapsulator::HEAD_LIMIT;
    return limit > INT_MAX ? INT_MAX : static_cast<int>(limit);
}

} // namespace

HttpClientChannel::HttpClientChannel(Socket* socket, SocketEventSelector* selector, int bufferLimit,
                                     int keepCapacity)
    : TcpSocketChannel(socket, selector), m_readBuffer(readLimit(bufferLimit), keepCapacity),
      m_writeBuffer(INT_MAX, keepCapacity), m_reader(bufferLimit) {
    addRecvLength(RECV_CREDIT);
    // The handlers capture this, so the object must stay at its address while they are set.
    TcpSocketChannel::onRecv = [this](Binary& data) { _onRecv(data); };
    TcpSocketChannel::onClose = [this] { _onClose(); };
}

HttpClientChannel::~HttpClientChannel() = default;

bool HttpClientChannel::_sendWritten() {
    Binary bytes;
    const bool taken = m_writeBuffer.read(&bytes, m_writeBuffer.length());
    QK_ASSERT(taken);
    QK_ASSERT(m_writeBuffer.isEmpty());
    return send(bytes);
}

bool HttpClientChannel::sendRequest(const HttpRequest& request) {
    _checkThread();
    if (!isOpen() || state() != STATE_OPEN) {
        return false;
    }
    m_writeBuffer.clear();
    // The reader needs the method before the answer comes: a response to HEAD has no body,
    // whatever length its headers name.
    m_reader.setRequestMethod(request.method);
    HttpCapsulator capsulator(&m_writeBuffer);
    if (!capsulator.writeRequestLine(request.method, request.path, request.version) ||
        !capsulator.writeHeaders(request.headers) ||
        (!request.body.isEmpty() && !capsulator.writeContent(request.body))) {
        // The request line may already be written when the headers are refused; clearing drops
        // that half request.
        m_writeBuffer.clear();
        return false;
    }
    return _sendWritten();
}

// The request's headers must already announce chunked coding, since sendRequest adds none. Empty
// data sends the final chunk.
bool HttpClientChannel::sendChunk(const Binary& data) {
    _checkThread();
    if (!isOpen() || state() != STATE_OPEN) {
        return false;
    }
    m_writeBuffer.clear();
    HttpCapsulator capsulator(&m_writeBuffer);
    if (!capsulator.writeChunk(data)) {
        m_writeBuffer.clear();
        return false;
    }
    return _sendWritten();
}

Binary HttpClientChannel::takeUnread() {
    _checkThread();
    Binary bytes;
    if (!m_readBuffer.isEmpty()) {
        const bool taken = m_readBuffer.read(&bytes, m_readBuffer.length());
        QK_ASSERT(taken);
    }
    return bytes;
}

bool HttpClientChannel::isReusable() {
    _checkThread();
    if (!isOpen() || state() != STATE_OPEN || !m_readBuffer.isEmpty() || !m_reader.isAtRest()) {
        return false;
    }
    // Between exchanges nothing may arrive: readable means a close, a reset or
    // bytes nobody asked for.
    return !socket().wait(true, false, false, 0);
}

void HttpClientChannel::_deliver(HttpResponse& response) {
    if (onResponse) {
        onResponse(response);
    }
}

void HttpClientChannel::_onRecv(Binary& data) {
    addRecvLength(data.length());
    // The write fails when the data no longer fits under readLimit.
    if (!m_readBuffer.write(data)) {
        m_reader.breakStream();
        abort();
        return;
    }
    if (!m_reader.parse(&m_readBuffer, [this](HttpResponse& response) { _deliver(response); })) {
        abort();
    }
}

void HttpClientChannel::_onClose() {
    // A body without a stated length ends with the connection, so its response can be completed
    // only now. This must come before the buffer is cleared, and before onClose, so that the owner
    // gets the last response first.
    m_reader.finish(&m_readBuffer, [this](HttpResponse& response) { _deliver(response); });
    m_readBuffer.clear();
    if (onClose) {
        onClose();
    }
}

} // namespace qk::net
