#pragma once

#include <functional>

#include "core/io/StreamBuffer.h"
#include "net/channel/TcpSocketChannel.h"

namespace qk::net {

// A TCP channel that cuts its byte stream into length frames and sends
// payloads as frames. The base onRecv hook is taken for the framing; owners use
// onPacket, onSent, onClose and onTimeout. A stream that overflows the receive
// buffer or carries a header below 4 is aborted; onClose then reports it.
// Runs on the selector's thread; onPacket may destroy the channel.
class SizeHeaderTcpSocketChannel : public TcpSocketChannel {
public:
    // Receive credit kept granted: what bounds memory is the buffer's limit.
    static constexpr int RECV_CREDIT = 1048576;

    // bufferLimit: the most unread bytes held (a frame larger than that can
    // never complete and aborts the channel); keepCapacity: the capacity the
    // buffer keeps between frames.
    SizeHeaderTcpSocketChannel(Socket* socket, SocketEventSelector* selector, int bufferLimit,
                               int keepCapacity);
    ~SizeHeaderTcpSocketChannel() override;

    // Only while open and in STATE_OPEN: the header, then the payload; an
    // empty payload is a header alone.
    bool sendPacket(const core::Binary& payload);

    // One non-empty payload, in frame order. Frames with an empty payload are
    // consumed and not delivered.
    std::function<void(core::Binary&)> onPacket;

private:
    void _onRecv(core::Binary& chunk);

    core::StreamBuffer m_recvBuffer;
};

} // namespace qk::net
