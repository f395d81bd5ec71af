#include "net/channel/UdpSocketChannel.h"

#include "core/Assert.h"
#include "net/socket/SocketEventSelector.h"

namespace qk::net {

using core::Binary;

UdpSocketChannel::UdpSocketChannel(Socket* socket, SocketEventSelector* selector)
    : SocketChannelBase(socket, selector, 0) {
    _register();
}

UdpSocketChannel::~UdpSocketChannel() {
    close();
}

bool UdpSocketChannel::sendTo(const Binary& data, const SocketAddress& to) {
    _checkThread();
    if (!isOpen() || m_state != STATE_OPEN) {
        return false;
    }
    m_sendQueue.push(Datagram{to, data});
    return true;
}

void UdpSocketChannel::clearSendQueue() {
    _checkThread();
    m_sendQueue.clear();
}

void UdpSocketChannel::closeAfterSend() {
    _checkThread();
    if (m_state != STATE_OPEN) {
        return;
    }
    m_recvLength = 0;
    m_state = STATE_CLOSE_AFTER_SEND;
}

void UdpSocketChannel::abort() {
    _checkThread();
    if (m_state != STATE_OPEN && m_state != STATE_CLOSE_AFTER_SEND) {
        return;
    }
    m_recvLength = 0;
    m_sendQueue.clear();
    m_socket.setLinger(true, 0);
    m_socket.shutdown(1);
    m_state = STATE_ABORTED;
}

void UdpSocketChannel::close() {
    _checkThread();
    if (!isOpen()) {
        return;
    }
    QK_ASSERT(STATE_INVALID != m_state);
    m_recvLength = 0;
    m_sendQueue.clear();
    Binary none;
    m_recvBuffer.swap(none);
    if (m_state == STATE_CLOSE_AFTER_SEND) {
        m_socket.shutdown(0);
    }
    Socket tmp;
    QK_ASSERT(this->exportSocket(&tmp));
    m_state = STATE_INVALID;
}

int UdpSocketChannel::events() {
    _checkThread();
    if (!isOpen()) {
        return 0;
    }
    if (m_state == STATE_ABORTED) {
        return EVENT_READ;
    }
    if (m_state != STATE_OPEN && m_state != STATE_CLOSE_AFTER_SEND) {
        return 0;
    }
    int mask = 0;
    if (m_state == STATE_OPEN && m_recvLength > 0) {
        mask |= EVENT_READ;
    }
    if (!m_sendQueue.isEmpty()) {
        mask |= EVENT_WRITE;
    }
    return mask;
}

bool UdpSocketChannel::_readStep() {
    // No readiness check first: the non-blocking call is the check, and a
    // "would block" ends the step.
    if (m_state != STATE_OPEN || m_recvLength <= 0) {
        return false;
    }
    m_recvBuffer.setLength(RECV_BUFFER_SIZE);
    SocketAddress from;
    int n = m_socket.recvFrom(&m_recvBuffer, 0, RECV_BUFFER_SIZE, &from);
    if (n < 0) {
        m_recvBuffer.clear();
        // Readiness that a read does not find is no fault of the socket.
        if (!m_socket.lastFailureTransient()) {
            _closeAndNotify();
        }
        return false;
    }
    // n == 0 is an empty datagram, delivered like any other: a stranger's
    // empty datagram must not tear the relay down before the owner's sender
    // check has seen it.
    m_recvBuffer.setLength(n);
    m_recvLength -= n;
    if (onRecv) {
        const bool* destroyed = _destroyedFlag();
        onRecv(m_recvBuffer, from);
        if (_gone(destroyed)) {
            return false;
        }
    }
    m_recvBuffer.clear();
    idleTimer.restart();
    return true;
}

bool UdpSocketChannel::_writeStep() {
    if ((m_state != STATE_OPEN && m_state != STATE_CLOSE_AFTER_SEND) || m_sendQueue.isEmpty()) {
        return false;
    }
    const Datagram& first = m_sendQueue.front();
    int sent = m_socket.sendTo(first.data, 0, first.data.length(), first.to);
    if (sent < 0 && m_socket.lastFailureTransient()) {
        // Writability that the send does not find: the datagram waits for the
        // next report instead of being lost.
        return false;
    }
    Datagram datagram;
    m_sendQueue.pop(&datagram);
    // A refused datagram is dropped; the channel stays open.
    if (sent >= 0 && onSent) {
        const bool* destroyed = _destroyedFlag();
        onSent(sent, datagram.to);
        if (_gone(destroyed)) {
            return false;
        }
    }
    idleTimer.restart();
    return true;
}

bool UdpSocketChannel::_hasUnsent() const {
    return !m_sendQueue.isEmpty();
}

} // namespace qk::net
