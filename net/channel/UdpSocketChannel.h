#pragma once

#include <functional>

#include "core/Binary.h"
#include "core/lang/Queue.h"
#include "net/channel/SocketChannelBase.h"

namespace qk::net {

class SocketEventSelector;

// A non-blocking UDP socket driven by a selector: a first-in first-out queue
// of datagrams to send, a receive credit, and the TCP channel's states and
// hooks. One datagram per read and per write step. onClose is called once for
// every close except the owner's own close() and the destructor. The idle
// timer is off by default (interval 0) and restarted by every receive and
// every send attempt.
// Runs on the selector's thread. A hook may destroy the channel (or the server
// that owns it): nothing of it is touched after that hook returns.
class UdpSocketChannel : public SocketChannelBase {
public:
    // Room for the largest datagram.
    static constexpr int RECV_BUFFER_SIZE = 65536;

    // Takes a valid socket by swap, makes it non-blocking and registers with
    // the selector. Null or invalid socket, no selector, or a selector that
    // refuses: the channel is not open (a refused socket is closed).
    UdpSocketChannel(Socket* socket, SocketEventSelector* selector);
    ~UdpSocketChannel() override;
    UdpSocketChannel(const UdpSocketChannel&) = delete;
    UdpSocketChannel& operator=(const UdpSocketChannel&) = delete;

    // Only in STATE_OPEN: queues a copy. The queue has no bound.
    bool sendTo(const core::Binary& data, const SocketAddress& to);
    int queuedCount() const {
        _checkThread();
        return m_sendQueue.count();
    }
    // recvLength() turns negative after a datagram larger than the credit.
    void clearSendQueue();
    // Stops reading; the queue is still sent, then the channel closes.
    void closeAfterSend();
    // Drops the queue; closes at the next event.
    void abort();
    // Closes at once without calling a hook.
    void close() override;

    int events() override;

    // One datagram (possibly empty) and its sender.
    std::function<void(core::Binary&, const SocketAddress&)> onRecv;
    // One datagram handed to the platform: its size and address.
    std::function<void(int, const SocketAddress&)> onSent;

private:
    struct Datagram {
        SocketAddress to;
        core::Binary data;
    };

    bool _readStep() override;
    bool _writeStep() override;
    bool _hasUnsent() const override;

    core::Queue<Datagram> m_sendQueue;
    // Grown to RECV_BUFFER_SIZE for every receive and reused.
    core::Binary m_recvBuffer;
};

} // namespace qk::net
