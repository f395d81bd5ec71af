#include "net/channel/SocketChannelBase.h"

#include <climits>

#include "net/socket/SocketEventSelector.h"

namespace qk::net {

SocketChannelBase::SocketChannelBase(Socket* socket, SocketEventSelector* selector, int idleMs)
    : idleTimer(idleMs), m_selector(selector), m_state(STATE_INVALID), m_recvLength(0), m_inEvent(false),
      m_destroyed(nullptr) {
    if (socket == nullptr || !socket->isValid()) {
        return;
    }
    m_socket.swap(*socket);
    m_socket.setBlocking(false);
    m_localAddress = m_socket.localAddress();
    m_state = STATE_OPEN;
}

SocketChannelBase::~SocketChannelBase() {
    if (m_destroyed != nullptr) {
        *m_destroyed = true;
    }
    // The derived destructor has closed the channel; this only covers a
    // derived constructor that threw after _register().
    if (isOpen()) {
        m_selector->removeEventHandler(m_socket.handle());
    }
}

void SocketChannelBase::_register() {
    if (m_socket.isValid() && m_selector != nullptr &&
        !m_selector->addEventHandler(m_socket.handle(), this)) {
        // A full selector is a matter of load, not a broken invariant: the
        // connection is dropped and the channel stays closed.
        Socket gone;
        gone.swap(m_socket);
        m_state = STATE_INVALID;
    }
}

#ifndef NDEBUG
void SocketChannelBase::_checkThread() const {
    if (m_selector != nullptr) {
        QK_ASSERT_THREAD(m_selector->isOwningThread());
    }
}
#endif

bool SocketChannelBase::addRecvLength(int n) {
    _checkThread();
    if (!isOpen() || m_state != STATE_OPEN || n < 0 || m_recvLength > INT_MAX - n) {
        return false;
    }
    m_recvLength += n;
    return true;
}

void SocketChannelBase::clearRecvLength() {
    _checkThread();
    m_recvLength = 0;
}

bool SocketChannelBase::exportSocket(Socket* out) {
    _checkThread();
    if (!isOpen() || out == nullptr || out->isValid()) {
        return false;
    }
    m_selector->removeEventHandler(m_socket.handle());
    out->swap(m_socket);
    return true;
}

void SocketChannelBase::onEvent(int readyMask) {
    _checkThread();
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

// Each close leaves STATE_INVALID behind, so returning after it skips only
// checks that could no longer hold; it also keeps a destroyed channel untouched.
void SocketChannelBase::_checkState() {
    if (isOpen() && idleTimer.interval() != 0 && idleTimer.isTimeout()) {
        if (onTimeout) {
            bool* destroyed = m_destroyed;
            onTimeout();
            if (_gone(destroyed)) {
                return;
            }
        }
        _closeAndNotify();
        return;
    }
    if (m_state == STATE_CLOSE_AFTER_SEND && !_hasUnsent()) {
        _closeAndNotify();
        return;
    }
    if (m_state == STATE_ABORTED) {
        _closeAndNotify();
    }
}

void SocketChannelBase::_closeAndNotify() {
    if (!isOpen()) {
        return;
    }
    close();
    if (onClose) {
        onClose();
    }
}

} // namespace qk::net
