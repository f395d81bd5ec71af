#pragma once

#include <functional>

#include "core/Timer.h"
#include "net/socket/ISocketEventHandler.h"
#include "net/socket/Socket.h"

namespace qk::net {

class SocketEventSelector;

// One non-blocking TCP connect at a time, with a time-out, driven by a
// selector. The callback is called exactly once per attempt: with the
// connected, non-blocking socket (swap it out inside the callback; a socket
// left behind is closed), or with null on failure, refusal, time-out or abort.
// The connector is idle again when the callback runs, so the callback may start
// the next attempt. Refusals and time-outs are noticed at the selector's ticks
// at the latest. Runs on the selector's thread, which debug builds check on
// every call (see SocketEventSelector).
class TcpSocketConnector : public ISocketEventHandler {
public:
    using Callback = std::function<void(Socket*)>;

    // The selector is not owned and may be null (then nothing drives an attempt).
    explicit TcpSocketConnector(SocketEventSelector* selector);
    ~TcpSocketConnector() override;
    TcpSocketConnector(const TcpSocketConnector&) = delete;
    TcpSocketConnector& operator=(const TcpSocketConnector&) = delete;

    // While an attempt runs, the new callback gets null at once and the running
    // attempt goes on. A failure to start (no socket, bind or connect refused,
    // the selector full) calls the callback with null at once. A negative
    // time-out counts as 0.
    void connect(const SocketAddress& remote, const SocketAddress& local, Callback callback, int timeoutMs);
    void connect(const SocketAddress& remote, Callback callback, int timeoutMs);
    bool isConnecting() const;
    // Ends a running attempt: the callback gets null at the next event.
    void abort();
    // Ends any attempt without calling the callback.
    void close();

    int events() override;
    void onEvent(int readyMask) override;

private:
#ifdef NDEBUG
    void _checkThread() const {}
#else
    void _checkThread() const;
#endif
    // Unregisters and takes the socket and the callback out, leaving the
    // connector idle.
    void _finish(Socket* socket, Callback* callback);

    Socket m_socket;
    core::Timer m_timeout;
    SocketEventSelector* m_selector;
    bool m_aborted;
    Callback m_callback;
};

} // namespace qk::net
