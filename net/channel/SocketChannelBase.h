#pragma once

#include <functional>

#include "core/Timer.h"
#include "net/socket/ISocketEventHandler.h"
#include "net/socket/Socket.h"

namespace qk::net {

class SocketEventSelector;

// What the TCP and UDP channels share: the socket and its registration with a
// selector, the states, the receive credit, the idle timer, and one event pass
// that keeps working when a hook destroys the channel. A derived channel
// supplies the read and write steps and its own close().
//
// Runs on the selector's thread; hooks run inside the selector's run(). A hook
// may destroy the channel: nothing of it is touched after that hook returns.
// Debug builds check every call against the selector's owning thread (see
// SocketEventSelector); a channel without a selector is not checked.
class SocketChannelBase : public ISocketEventHandler {
public:
    static constexpr int STATE_INVALID = 0;          // no socket, or closed
    static constexpr int STATE_OPEN = 1;             //
    static constexpr int STATE_CLOSE_AFTER_SEND = 2; // no more reading; closes once all is written
    static constexpr int STATE_ABORTED = 3;          // closes (with a reset) at the next event

    ~SocketChannelBase() override;
    SocketChannelBase(const SocketChannelBase&) = delete;
    SocketChannelBase& operator=(const SocketChannelBase&) = delete;

    // Inline: the selector asks every channel each pass.
    bool isOpen() const {
        _checkThread();
        return m_socket.isValid() && m_selector != nullptr;
    }
    int state() const {
        _checkThread();
        return m_state;
    }
    SocketAddress localAddress() const {
        _checkThread();
        return m_localAddress;
    }

    // Only when open, in STATE_OPEN and for n >= 0; a sum past the int range
    // is refused and changes nothing.
    bool addRecvLength(int n);
    // The receive credit left.
    int recvLength() const {
        _checkThread();
        return m_recvLength;
    }
    void clearRecvLength();
    // Closes at once without calling a hook.
    virtual void close() = 0;
    // Only when open, into a non-null invalid socket: unregisters and hands the
    // socket over; the state stays as it is.
    bool exportSocket(Socket* out);

    void onEvent(int readyMask) override;
    // Whether onEvent() is running (a hook is being called from it): a nested
    // onEvent() call would return at once without writing anything.
    bool isInEvent() const {
        _checkThread();
        return m_inEvent;
    }

    // Closed by the peer, an I/O error, the idle time-out, the end of
    // close-after-send or an abort.
    std::function<void()> onClose;
    // The idle timer expired; onClose follows.
    std::function<void()> onTimeout;

    // Restarted by the traffic the derived channel counts; interval 0 switches
    // the idle time-out off.
    core::Timer idleTimer;

protected:
    // Takes a valid socket by swap (the caller's becomes invalid) and makes it
    // non-blocking; a null or invalid socket leaves the channel not open. The
    // derived constructor calls _register() once it is ready for events.
    SocketChannelBase(Socket* socket, SocketEventSelector* selector, int idleMs);

    // Debug builds: the calling thread must be the selector's owning thread.
#ifdef NDEBUG
    void _checkThread() const {}
#else
    void _checkThread() const;
#endif

    // Registers with the selector. No selector: the channel is not open. A
    // selector that refuses (it is full): the socket is closed.
    void _register();
    // While onEvent() runs (the hooks run only there): a flag that turns true
    // if a hook destroys the channel, for code that runs after a hook; null
    // outside onEvent().
    const bool* _destroyedFlag() const {
        return m_destroyed;
    }
    // Whether the hook just called destroyed the channel; read the flag
    // pointer before the call, the channel may be gone after it.
    static bool _gone(const bool* destroyed) {
        return destroyed != nullptr && *destroyed;
    }

    // One read or write step of an event; false when there is no more to do
    // in this event (or the channel closed).
    virtual bool _readStep() = 0;
    virtual bool _writeStep() = 0;
    // Whether anything queued is still to be written.
    virtual bool _hasUnsent() const = 0;

    // After the steps of an event: the idle time-out, the end of
    // close-after-send, an abort.
    void _checkState();
    // close() and then onClose, once.
    void _closeAndNotify();

    Socket m_socket;
    SocketEventSelector* m_selector;
    int m_state;
    SocketAddress m_localAddress;
    int m_recvLength;

private:
    bool m_inEvent;
    // Points at onEvent()'s own flag while it runs; the destructor sets it.
    bool* m_destroyed;
};

} // namespace qk::net
