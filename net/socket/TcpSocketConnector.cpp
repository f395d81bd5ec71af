/*
 * Carries one TCP connect from start to answer. connect() builds the socket in a local, registers
 * it with the selector, and only then moves it and the callback into the members. A valid socket
 * together with a set callback is what counts as a running attempt. The selector reads events()
 * and reports to onEvent(), which settles the outcome, and _finish() empties the members before
 * the callback hears of it.
 */
#include "net/socket/TcpSocketConnector.h"

#include <utility>

#include "net/socket/SocketEventSelector.h"

namespace qk::net {

namespace {

// A socket given up on is reset rather than left to linger in the kernel.
void _discard(Socket* socket) {
    if (socket->isValid()) {
        // Linger 0 has to be set before the swap, since the descriptor goes away together with the
        // temporary.
        socket->setLinger(true, 0);
        Socket gone;
        gone.swap(*socket);
    }
}

} // namespace

#ifndef NDEBUG
void TcpSocketConnector::_checkThread() const {
    if (m_selector != nullptr) {
        QK_ASSERT_THREAD(m_selector->isOwningThread());
    }
}
#endif

TcpSocketConnector::TcpSocketConnector(SocketEventSelector* selector)
    : m_selector(selector), m_aborted(false) {}

TcpSocketConnector::~TcpSocketConnector() {
    close();
}

void TcpSocketConnector::connect(const SocketAddress& remote, Callback callback, int timeoutMs) {
    _checkThread();
    connect(remote, SocketAddress::ANY, std::move(callback), timeoutMs);
}

void TcpSocketConnector::connect(const SocketAddress& remote, const SocketAddress& local, Callback callback,
                                 int timeoutMs) {
    _checkThread();
    if (!callback) {
        callback = [](Socket*) {};
    }
    if (isConnecting()) {
        callback(nullptr);
        return;
    }
    Socket socket(Socket::TCP);
    // Non-blocking comes first, or connect() would hold up the selector's thread.
    if (!socket.setBlocking(false) || !socket.bind(local) || !socket.connect(remote)) {
        _discard(&socket);
        callback(nullptr);
        return;
    }
    // A selector that refuses (it is full) must not end the process: outside
    // peers decide how many connections there are.
    if (m_selector != nullptr && !m_selector->addEventHandler(socket.handle(), this)) {
        _discard(&socket);
        callback(nullptr);
        return;
    }
    m_socket.swap(socket);
    m_timeout.restart(timeoutMs < 0 ? 0 : timeoutMs);
    m_aborted = false;
    m_callback = std::move(callback);
}

bool TcpSocketConnector::isConnecting() const {
    _checkThread();
    return m_socket.isValid() && static_cast<bool>(m_callback);
}

void TcpSocketConnector::abort() {
    _checkThread();
    if (!isConnecting()) {
        return;
    }
    // Nothing is reported here. onEvent() sees m_aborted and answers null.
    m_socket.shutdown(1);
    m_socket.setLinger(true, 0);
    m_aborted = true;
}

void TcpSocketConnector::close() {
    _checkThread();
    m_callback = nullptr;
    m_aborted = false;
    if (m_socket.isValid()) {
        m_socket.setLinger(true, 0);
        if (m_selector != nullptr) {
            m_selector->removeEventHandler(m_socket.handle());
        }
        Socket gone;
        gone.swap(m_socket);
    }
}

int TcpSocketConnector::events() {
    _checkThread();
    if (!isConnecting()) {
        return 0;
    }
    return m_aborted ? EVENT_READ | EVENT_WRITE : EVENT_WRITE;
}

void TcpSocketConnector::_finish(Socket* socket, Callback* callback) {
    if (m_selector != nullptr) {
        m_selector->removeEventHandler(m_socket.handle());
    }
    socket->swap(m_socket);
    *callback = std::move(m_callback);
    // A moved-from std::function has an unspecified state, so it is cleared to keep isConnecting()
    // false.
    m_callback = nullptr;
    m_aborted = false;
}

void TcpSocketConnector::onEvent(int readyMask) {
    _checkThread();
    if (!isConnecting()) {
        return;
    }
    bool failed = m_aborted || m_socket.hasError();
    // A call without the write bit only checks the clock. Write readiness wins even when the
    // time-out has already passed.
    if (!failed && (readyMask & EVENT_WRITE) == 0) {
        if (!m_timeout.isTimeout()) {
            return;
        }
        failed = true;
    }
    // The connector is idle before the callback runs, so the callback may
    // start the next attempt on it.
    Socket socket;
    Callback callback;
    _finish(&socket, &callback);
    if (failed) {
        _discard(&socket);
        callback(nullptr);
        return;
    }
    callback(&socket);
    // Does nothing if the callback swapped the socket out. Only locals are used from here on, as
    // the callback may have begun another attempt.
    _discard(&socket);
}

} // namespace qk::net
