#include "net/channel/TcpSocketChannel.h"

#include <algorithm>

#include "core/Assert.h"
#include "net/socket/SocketEventSelector.h"
#include "net/socket/SocketPlatform.h"

namespace qk::net {

using core::Binary;

namespace {

// Above the largest receive window Linux grows by default (6 MiB), so only a
// peer that keeps sending into a closing channel gets a reset.
constexpr int UNREAD_DISCARD_LIMIT = 16 << 20;

// Empties a buffer and gives its memory back once it has grown past keep.
void _clearKeeping(Binary* buffer, int keep) {
    buffer->clear();
    if (buffer->capacity() > keep) {
        buffer->shrinkToFit();
    }
}

void _release(Binary* buffer) {
    Binary none;
    buffer->swap(none);
}

// The read buffer of the channels of this thread. A read takes it for the
// time of its hook; a read nested in a hook (on another channel) finds it
// taken and uses a buffer of its own.
thread_local Binary t_readBuffer;

// The largest capacity a read on this thread has needed (the growth rounds
// it up past the read's size): kept, or every read would allocate it anew.
thread_local int t_readCapacity = 0;

void _giveBack(Binary* buffer, int keep) {
    _clearKeeping(buffer, std::max(keep, t_readCapacity));
    if (t_readBuffer.capacity() < buffer->capacity()) {
        t_readBuffer.swap(*buffer);
    }
}

} // namespace

TcpSocketChannel::TcpSocketChannel(Socket* socket, SocketEventSelector* selector)
    : SocketChannelBase(socket, selector, DEFAULT_IDLE_MS), recvBufferKeep(DEFAULT_BUFFER_KEEP),
      sendBufferKeep(DEFAULT_BUFFER_KEEP), readChunk(READ_CHUNK), recvLimiter(LIMITER_WINDOW_MS),
      sendLimiter(LIMITER_WINDOW_MS), m_sendPos(0) {
    if (m_socket.isValid()) {
        m_remoteAddress = m_socket.remoteAddress();
    }
    _register();
}

TcpSocketChannel::~TcpSocketChannel() {
    close();
}

bool TcpSocketChannel::send(const Binary& data) {
    return send(data.data(), data.length());
}

bool TcpSocketChannel::send(const char* data, int length) {
    _checkThread();
    // Without a socket and a selector nothing would ever write the bytes.
    if (!isOpen() || m_state != STATE_OPEN) {
        return false;
    }
    m_pending.append(data, length);
    return true;
}

bool TcpSocketChannel::sendGather(const platform::SendPiece* pieces, int count) {
    _checkThread();
    if (!isOpen() || m_state != STATE_OPEN) {
        return false;
    }
    long long total = 0;
    for (int i = 0; i < count; ++i) {
        total += pieces[i].length;
    }
    int sent = 0;
    if (total > 0 && unsentBytes() == 0 && sendLimiter.available() >= total) {
        // A failure leaves everything queued: the write step meets it again
        // and closes the channel, as for any queued bytes.
        sent = std::max(0, m_socket.sendGather(pieces, std::min(count, platform::MAX_SEND_PIECES)));
    }
    int skip = sent;
    for (int i = 0; i < count; ++i) {
        const int length = pieces[i].length;
        if (skip >= length) {
            skip -= length;
            continue;
        }
        m_pending.append(static_cast<const char*>(pieces[i].data) + skip, length - skip);
        skip = 0;
    }
    if (sent > 0) {
        sendLimiter.consume(sent);
        idleTimer.restart();
        if (onSent) {
            onSent(sent);
        }
    }
    return true;
}

Binary* TcpSocketChannel::_sendQueue() {
    return isOpen() && m_state == STATE_OPEN ? &m_pending : nullptr;
}

void TcpSocketChannel::clearSendBuffer() {
    _checkThread();
    m_sendBuffer.clear();
    m_pending.clear();
    m_sendPos = 0;
}

void TcpSocketChannel::closeAfterSend() {
    _checkThread();
    if (!isOpen() || m_state != STATE_OPEN) {
        return;
    }
    m_recvLength = 0;
    m_state = STATE_CLOSE_AFTER_SEND;
}

void TcpSocketChannel::abort() {
    _checkThread();
    if (!isOpen() || (m_state != STATE_OPEN && m_state != STATE_CLOSE_AFTER_SEND)) {
        return;
    }
    m_recvLength = 0;
    clearSendBuffer();
    m_socket.setLinger(true, 0);
    // A shut receive side reads as ready, so the selector calls soon.
    m_socket.shutdown(1);
    m_state = STATE_ABORTED;
}

void TcpSocketChannel::close() {
    _checkThread();
    if (!isOpen()) {
        return;
    }
    QK_ASSERT(STATE_INVALID != m_state);
    m_sendPos = 0;
    m_recvLength = 0;
    _release(&m_sendBuffer);
    _release(&m_pending);
    if (m_state == STATE_CLOSE_AFTER_SEND) {
        m_socket.shutdown(0);
        // Input nobody will read would turn the close into a reset, and the
        // reset would throw away the queued bytes the kernel has still to
        // send: the very bytes this state promised to deliver.
        platform::discardReceived(m_socket.handle(), UNREAD_DISCARD_LIMIT);
    }
    Socket tmp;
    QK_ASSERT(this->exportSocket(&tmp));
    m_state = STATE_INVALID;
}

int TcpSocketChannel::events() {
    _checkThread();
    if (!isOpen()) {
        return 0;
    }
    if (m_state == STATE_ABORTED) {
        return EVENT_READ;
    }
    int mask = 0;
    if (m_state == STATE_OPEN && m_recvLength > 0 && recvLimiter.available() > 0) {
        mask |= EVENT_READ;
    }
    if ((m_state == STATE_OPEN || m_state == STATE_CLOSE_AFTER_SEND) &&
        (!m_sendBuffer.isEmpty() || !m_pending.isEmpty()) && sendLimiter.available() > 0) {
        mask |= EVENT_WRITE;
    }
    return mask;
}

bool TcpSocketChannel::_readStep() {
    if (m_state != STATE_OPEN || m_recvLength <= 0) {
        return false;
    }
    int size = std::min({m_recvLength, readChunk, recvLimiter.available()});
    if (size <= 0) {
        return false;
    }
    // No readiness check first: the non-blocking call is the check.
    Binary buffer;
    buffer.swap(t_readBuffer);
    buffer.setLength(size);
    t_readCapacity = std::max(t_readCapacity, buffer.capacity());
    int n = m_socket.recv(&buffer, 0, size);
    if (n < 0 && m_socket.lastFailureTransient()) {
        // Nothing there now (or a readiness report the read does not find):
        // the connection is fine and the step ends.
        _giveBack(&buffer, recvBufferKeep);
        return false;
    }
    if (n <= 0) {
        _giveBack(&buffer, recvBufferKeep);
        _closeAndNotify();
        return false;
    }
    buffer.setLength(n);
    m_recvLength -= n;
    QK_ASSERT(m_recvLength >= 0);
    recvLimiter.consume(n);
    if (onRecv) {
        const bool* destroyed = _destroyedFlag();
        // Read before the hook, which may destroy the channel.
        int keep = recvBufferKeep;
        onRecv(buffer);
        if (_gone(destroyed)) {
            _giveBack(&buffer, keep);
            return false;
        }
    }
    _giveBack(&buffer, recvBufferKeep);
    idleTimer.restart();
    // A short read emptied the socket: another call would only say "would
    // block".
    return n == size;
}

bool TcpSocketChannel::_writeStep() {
    if (m_state != STATE_OPEN && m_state != STATE_CLOSE_AFTER_SEND) {
        return false;
    }
    if (m_sendBuffer.isEmpty()) {
        if (m_pending.isEmpty()) {
            return false;
        }
        m_sendBuffer.swap(m_pending);
        m_sendPos = 0;
    }
    int limit = m_sendBuffer.length() - m_sendPos;
    QK_ASSERT(limit > 0);
    int n = std::min(limit, sendLimiter.available());
    if (n <= 0) {
        return false;
    }
    int sent = m_socket.send(m_sendBuffer, m_sendPos, n);
    if (sent < 0 && m_socket.lastFailureTransient()) {
        return false;
    }
    if (sent <= 0) {
        _closeAndNotify();
        return false;
    }
    m_sendPos += sent;
    QK_ASSERT(m_sendPos <= m_sendBuffer.length());
    sendLimiter.consume(sent);
    if (m_sendPos == m_sendBuffer.length()) {
        _clearKeeping(&m_sendBuffer, sendBufferKeep);
        m_sendPos = 0;
    }
    if (onSent) {
        const bool* destroyed = _destroyedFlag();
        onSent(sent);
        if (_gone(destroyed)) {
            return false;
        }
    }
    idleTimer.restart();
    // A partial write filled the socket: another call would only say "would
    // block".
    return sent == n;
}

bool TcpSocketChannel::_hasUnsent() const {
    return !m_sendBuffer.isEmpty() || !m_pending.isEmpty();
}

} // namespace qk::net
