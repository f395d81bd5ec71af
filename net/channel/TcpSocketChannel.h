#pragma once

#include <functional>

#include "core/Binary.h"
#include "net/channel/SocketChannelBase.h"
#include "net/channel/SpeedLimiter.h"
#include "net/socket/SocketPlatform.h"

namespace qk::net {

class SocketEventSelector;

// A connected TCP socket as a buffered byte stream driven by a selector. The
// owner queues bytes with send(), grants receive credit with addRecvLength()
// (reading stops at 0 credit, so a slow consumer stops the peer through TCP's
// own window) and learns of data, progress, idleness and the end through the
// hooks. onClose is called once for every close except the owner's own
// close() and the destructor. The idle timer is restarted by every read and
// write.
//
// Runs on the selector's thread; hooks run inside the selector's run(). A hook
// may destroy the channel: nothing of it is touched after that hook returns.
class TcpSocketChannel : public SocketChannelBase {
public:
    static constexpr int DEFAULT_IDLE_MS = 120000;
    static constexpr int DEFAULT_BUFFER_KEEP = 16384;
    // The most bytes one recv() asks for: a read takes what a loopback or LAN
    // socket holds in one call rather than in eight.
    static constexpr int READ_CHUNK = 65536;
    static constexpr int LIMITER_WINDOW_MS = 1000;

    // Takes a valid socket by swap (the caller's becomes invalid), makes it
    // non-blocking and registers with the selector. Null or invalid socket, no
    // selector, or a selector that refuses (it is full): the channel is not
    // open, and a refused socket is closed.
    TcpSocketChannel(Socket* socket, SocketEventSelector* selector);
    ~TcpSocketChannel() override;
    TcpSocketChannel(const TcpSocketChannel&) = delete;
    TcpSocketChannel& operator=(const TcpSocketChannel&) = delete;

    // For zero-time checks by derived channels; the channel keeps ownership.
    Socket& socket() {
        _checkThread();
        return m_socket;
    }
    SocketAddress remoteAddress() const {
        _checkThread();
        return m_remoteAddress;
    }

    // Only while open and in STATE_OPEN: queues a copy. The channel sets no bound; the owner's
    // flow control bounds what it queues (see unsentBytes()).
    bool send(const core::Binary& data);
    bool send(const char* data, int length);
    // The same for the pieces' bytes back to back, as one send() of them
    // would queue them. With nothing queued before, they go to the socket at
    // once and only what it does not take now is copied into the queue: a
    // caller that sends bytes held elsewhere between small pieces of its own
    // (a header, the data, a trailer) needs no copy of them. onSent is called
    // for what was written, as the last thing.
    bool sendGather(const platform::SendPiece* pieces, int count);
    // Bytes queued and not yet written.
    int unsentBytes() const {
        _checkThread();
        return m_pending.length() + m_sendBuffer.length() - m_sendPos;
    }
    void clearSendBuffer();
    // Stops reading; what is queued is still written, then the send side is
    // shut down and the channel closes.
    void closeAfterSend();
    // Drops what is queued; the close at the next event is a reset.
    void abort();
    // Closes at once without calling a hook.
    void close() override;

    int events() override;

    // Bytes just read; the channel empties the buffer after the call (the hook
    // may take the bytes by swapping).
    std::function<void(core::Binary&)> onRecv;
    // Bytes just written.
    std::function<void(int)> onSent;

    // Buffer capacity (bytes) kept after a send buffer has been written out,
    // and by the read buffer between reads. The read buffer is one per thread,
    // shared by every channel whose selector runs there (reads happen one at a
    // time), so an idle channel holds none; it keeps at least the capacity
    // that the largest read on its thread has needed.
    int recvBufferKeep;
    int sendBufferKeep;
    // The most bytes one recv() asks for, READ_CHUNK unless set.
    int readChunk;
    SpeedLimiter recvLimiter;
    SpeedLimiter sendLimiter;

protected:
    // The queue send() appends to, for a derived channel that builds what it
    // sends in place; null unless open and in STATE_OPEN.
    core::Binary* _sendQueue();

private:
    bool _readStep() override;
    bool _writeStep() override;
    bool _hasUnsent() const override;

    SocketAddress m_remoteAddress;
    // Being written, from m_sendPos on.
    core::Binary m_sendBuffer;
    int m_sendPos;
    // What send() appends while m_sendBuffer is being written.
    core::Binary m_pending;
};

} // namespace qk::net
