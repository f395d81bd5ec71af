#pragma once

#include <functional>

#include "core/Binary.h"
#include "core/Timer.h"
#include "net/channel/SpeedLimiter.h"
#include "net/socket/ISocketEventHandler.h"
#include "net/socket/Socket.h"

namespace qk::net {

class SocketEventSelector;

// A connected TCP socket as a buffered byte stream driven by a selector. The
// owner queues bytes with send(), grants receive credit with addRecvLength()
// (reading stops at 0 credit, so a slow consumer stops the peer through TCP's
// own window) and learns of data, progress, idleness and the end through the
// hooks. onClose is called once for every close except the owner's own
// close() and the destructor.
//
// Runs on the selector's thread; hooks run inside the selector's run(). A hook
// may destroy the channel: nothing of it is touched after that hook returns.
class TcpSocketChannel : public ISocketEventHandler {
public:
    static constexpr int STATE_INVALID = 0;          // no socket, or closed
    static constexpr int STATE_OPEN = 1;             //
    static constexpr int STATE_CLOSE_AFTER_SEND = 2; // no more reading; closes once all is written
    static constexpr int STATE_ABORTED = 3;          // closes (with a reset) at the next event

    static constexpr int DEFAULT_IDLE_MS = 120000;
    static constexpr int DEFAULT_BUFFER_KEEP = 16384;
    // The most bytes one recv() asks for.
    static constexpr int READ_CHUNK = 8192;
    static constexpr int LIMITER_WINDOW_MS = 1000;

    // Takes a valid socket by swap (the caller's becomes invalid), makes it
    // non-blocking and registers with the selector. Null or invalid socket, no
    // selector, or a selector that refuses (it is full): the channel is not
    // open, and a refused socket is closed.
    TcpSocketChannel(Socket* socket, SocketEventSelector* selector);
    ~TcpSocketChannel() override;
    TcpSocketChannel(const TcpSocketChannel&) = delete;
    TcpSocketChannel& operator=(const TcpSocketChannel&) = delete;

    bool isOpen() const;
    int state() const { return m_state; }
    // For zero-time checks by derived channels; the channel keeps ownership.
    Socket& socket() { return m_socket; }
    SocketAddress localAddress() const { return m_localAddress; }
    SocketAddress remoteAddress() const { return m_remoteAddress; }

    // Only while open and in STATE_OPEN: queues a copy. The channel sets no bound; the owner's
    // flow control bounds what it queues (see unsentBytes()).
    bool send(const core::Binary& data);
    // Bytes queued and not yet written.
    int unsentBytes() const { return m_pending.length() + m_sendBuffer.length() - m_sendPos; }
    // Only when open, in STATE_OPEN and for n >= 0; a sum past the int range
    // is refused and changes nothing.
    bool addRecvLength(int n);
    // The receive credit left.
    int recvLength() const { return m_recvLength; }
    void clearRecvLength();
    void clearSendBuffer();
    // Stops reading; what is queued is still written, then the send side is
    // shut down and the channel closes.
    void closeAfterSend();
    // Drops what is queued; the close at the next event is a reset.
    void abort();
    // Closes at once without calling a hook.
    void close();
    // Only when open, into a non-null invalid socket: unregisters and hands the
    // socket over; the state stays as it is.
    bool exportSocket(Socket* out);

    int events() override;
    void onEvent(int readyMask) override;

    // Bytes just read; the channel empties the buffer after the call (the hook
    // may take the bytes by swapping).
    std::function<void(core::Binary&)> onRecv;
    // Bytes just written.
    std::function<void(int)> onSent;
    // Closed by the peer, an I/O error, the idle time-out, the end of
    // close-after-send or an abort.
    std::function<void()> onClose;
    // The idle timer expired; onClose follows.
    std::function<void()> onTimeout;

    // Restarted by every read and write; interval 0 switches the idle time-out
    // off.
    core::Timer idleTimer;
    // Buffer capacity (bytes) kept between reads and after a send buffer has
    // been written out.
    int recvBufferKeep;
    int sendBufferKeep;
    SpeedLimiter recvLimiter;
    SpeedLimiter sendLimiter;

protected:
    // While onEvent() runs (the hooks run only there): a flag that turns true
    // if a hook destroys the channel, for code that runs after a hook; null
    // outside onEvent().
    const bool* _destroyedFlag() const { return m_destroyed; }

private:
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
    SocketAddress m_remoteAddress;
    // Being written, from m_sendPos on.
    core::Binary m_sendBuffer;
    int m_sendPos;
    // What send() appends while m_sendBuffer is being written.
    core::Binary m_pending;
    int m_recvLength;
    core::Binary m_readBuffer;
};

} // namespace qk::net
