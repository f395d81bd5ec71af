#pragma once

#include <functional>

#include "core/Binary.h"
#include "core/Timer.h"
#include "core/lang/Queue.h"
#include "net/socket/ISocketEventHandler.h"
#include "net/socket/Socket.h"

namespace qk::net {

class SocketEventSelector;

// A non-blocking UDP socket driven by a selector: a first-in first-out queue
// of datagrams to send, a receive credit, and the TCP channel's states and
// hooks. One datagram per read and per write step. onClose is called once for
// every close except the owner's own close() and the destructor.
// Runs on the selector's thread. A hook may destroy the channel (or the server
// that owns it): nothing of it is touched after that hook returns.
class UdpSocketChannel : public ISocketEventHandler {
public:
    static constexpr int STATE_INVALID = 0;
    static constexpr int STATE_OPEN = 1;
    static constexpr int STATE_CLOSE_AFTER_SEND = 2;
    static constexpr int STATE_ABORTED = 3;
    // Room for the largest datagram.
    static constexpr int RECV_BUFFER_SIZE = 65536;

    // Takes a valid socket by swap, makes it non-blocking and registers with
    // the selector. Null or invalid socket, no selector, or a selector that
    // refuses: the channel is not open (a refused socket is closed).
    UdpSocketChannel(Socket* socket, SocketEventSelector* selector);
    ~UdpSocketChannel() override;
    UdpSocketChannel(const UdpSocketChannel&) = delete;
    UdpSocketChannel& operator=(const UdpSocketChannel&) = delete;

    bool isOpen() const;
    int state() const { return m_state; }
    SocketAddress localAddress() const { return m_localAddress; }

    // Only in STATE_OPEN: queues a copy. The queue has no bound.
    bool sendTo(const core::Binary& data, const SocketAddress& to);
    int queuedCount() const { return m_sendQueue.count(); }
    // Only when open, in STATE_OPEN and for n >= 0; a sum past the int range
    // is refused.
    bool addRecvLength(int n);
    // The credit left; negative after a datagram larger than the credit.
    int recvLength() const { return m_recvLength; }
    void clearRecvLength();
    void clearSendQueue();
    // Stops reading; the queue is still sent, then the channel closes.
    void closeAfterSend();
    // Drops the queue; closes at the next event.
    void abort();
    // Closes at once without calling a hook.
    void close();
    bool exportSocket(Socket* out);

    int events() override;
    void onEvent(int readyMask) override;

    // One datagram (possibly empty) and its sender.
    std::function<void(core::Binary&, const SocketAddress&)> onRecv;
    // One datagram handed to the platform: its size and address.
    std::function<void(int, const SocketAddress&)> onSent;
    std::function<void()> onClose;
    std::function<void()> onTimeout;

    // Interval 0 (the default) switches the idle time-out off. Restarted by
    // every receive and every send attempt.
    core::Timer idleTimer;

private:
    struct Datagram {
        SocketAddress to;
        core::Binary data;
    };

    bool _readStep();
    bool _writeStep();
    void _checkState();
    void _closeAndNotify();

    Socket m_socket;
    SocketEventSelector* m_selector;
    int m_state;
    bool m_inEvent;
    // Points at onEvent()'s own flag while it runs; the destructor sets it.
    bool* m_destroyed;
    SocketAddress m_localAddress;
    core::Queue<Datagram> m_sendQueue;
    int m_recvLength;
    // Grown to RECV_BUFFER_SIZE for every receive and reused.
    core::Binary m_recvBuffer;
};

} // namespace qk::net
