#include "net/channel/UdpSocketChannel.h"

#include <climits>

#include "core/Assert.h"
#include "net/socket/SocketEventSelector.h"

namespace qk::net {

using core::Binary;

UdpSocketChannel::UdpSocketChannel(Socket* socket, SocketEventSelector* selector)
    : idleTimer(0), m_selector(selector), m_state(STATE_INVALID), m_inEvent(false), m_destroyed(nullptr),
      m_recvLength(0) {
    if (socket == nullptr || !socket->isValid()) {
        return;
    }
    m_socket.swap(*socket);
    m_socket.setBlocking(false);
    m_localAddress = m_socket.localAddress();
    m_state = STATE_OPEN;
    if (m_selector != nullptr && !m_selector->addEventHandler(m_socket.handle(), this)) {
        // A full selector is load from outside, not a broken invariant.
        Socket gone;
        gone.swap(m_socket);
        m_state = STATE_INVALID;
    }
}

UdpSocketChannel::~UdpSocketChannel() {
    if (m_destroyed != nullptr) {
        *m_destroyed = true;
    }
    close();
}

bool UdpSocketChannel::isOpen() const {
    return m_socket.isValid() && m_selector != nullptr;
}

bool UdpSocketChannel::sendTo(const Binary& data, const SocketAddress& to) {
    if (!isOpen() || m_state != STATE_OPEN) {
        return false;
    }
    m_sendQueue.push(Datagram{to, data});
    return true;
}

bool UdpSocketChannel::addRecvLength(int n) {
    if (!isOpen() || m_state != STATE_OPEN || n < 0 || m_recvLength > INT_MAX - n) {
        return false;
    }
    m_recvLength += n;
    return true;
}

void UdpSocketChannel::clearRecvLength() {
    m_recvLength = 0;
}

void UdpSocketChannel::clearSendQueue() {
    m_sendQueue.clear();
}

void UdpSocketChannel::closeAfterSend() {
    if (m_state != STATE_OPEN) {
        return;
    }
    m_recvLength = 0;
    m_state = STATE_CLOSE_AFTER_SEND;
}

void UdpSocketChannel::abort() {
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

bool UdpSocketChannel::exportSocket(Socket* out) {
    if (!isOpen() || out == nullptr || out->isValid()) {
        return false;
    }
    m_selector->removeEventHandler(m_socket.handle());
    out->swap(m_socket);
    return true;
}

int UdpSocketChannel::events() {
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

void UdpSocketChannel::onEvent(int readyMask) {
    if (!isOpen() || m_inEvent) {
        return;
    }
    // A hook may destroy the channel; after that only this flag is read.
    bool destroyed = false;
    m_destroyed = &destroyed;
    m_inEvent = true;
    if ((readyMask & EVENT_READ) != 0) {
        while (_readStep()) {
        }
        if (destroyed) {
            return;
        }
    }
    if ((readyMask & EVENT_WRITE) != 0) {
        while (_writeStep()) {
        }
        if (destroyed) {
            return;
        }
    }
    _checkState();
    if (destroyed) {
        return;
    }
    m_inEvent = false;
    m_destroyed = nullptr;
}

bool UdpSocketChannel::_readStep() {
    if (m_state != STATE_OPEN || m_recvLength <= 0 || !m_socket.wait(true, false, false, 0)) {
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
        bool* destroyed = m_destroyed;
        onRecv(m_recvBuffer, from);
        if (destroyed != nullptr && *destroyed) {
            return false;
        }
    }
    m_recvBuffer.clear();
    idleTimer.restart();
    return true;
}

bool UdpSocketChannel::_writeStep() {
    if ((m_state != STATE_OPEN && m_state != STATE_CLOSE_AFTER_SEND) || m_sendQueue.isEmpty() ||
        !m_socket.wait(false, true, false, 0)) {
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
        bool* destroyed = m_destroyed;
        onSent(sent, datagram.to);
        if (destroyed != nullptr && *destroyed) {
            return false;
        }
    }
    idleTimer.restart();
    return true;
}

// Each close leaves STATE_INVALID behind, so returning after it skips only
// checks that could no longer hold; it also keeps a destroyed channel untouched.
void UdpSocketChannel::_checkState() {
    if (isOpen() && idleTimer.interval() != 0 && idleTimer.isTimeout()) {
        if (onTimeout) {
            bool* destroyed = m_destroyed;
            onTimeout();
            if (destroyed != nullptr && *destroyed) {
                return;
            }
        }
        _closeAndNotify();
        return;
    }
    if (m_state == STATE_CLOSE_AFTER_SEND && m_sendQueue.isEmpty()) {
        _closeAndNotify();
        return;
    }
    if (m_state == STATE_ABORTED) {
        _closeAndNotify();
    }
}

void UdpSocketChannel::_closeAndNotify() {
    if (!isOpen()) {
        return;
    }
    close();
    if (onClose) {
        onClose();
    }
}

} // namespace qk::net
