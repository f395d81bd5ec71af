#pragma once

#include <functional>

#include "core/io/StreamBuffer.h"
#include "net/channel/TcpSocketChannel.h"

namespace qk::net {

// A TCP channel that cuts its byte stream into length frames and sends
// payloads as frames. The base onRecv hook is taken for the framing; owners use
// onPacket (or onPacketData), onSent, onClose and onTimeout. A header below 4,
// or one announcing more than the buffer limit, breaks the stream at once: the
// channel is aborted and onClose reports it.
// Complete frames are handed over straight from the bytes just read; only a
// frame cut by the end of a read waits in the receive buffer, which therefore
// holds at most one frame.
// Runs on the selector's thread; the packet hooks may destroy the channel.
class SizeHeaderTcpSocketChannel : public TcpSocketChannel {
public:
    // Receive credit kept granted: what bounds memory is the buffer's limit.
    static constexpr int RECV_CREDIT = 1048576;

    // bufferLimit: the largest frame, header included; keepCapacity: the
    // capacity the buffer keeps between frames.
    SizeHeaderTcpSocketChannel(Socket* socket, SocketEventSelector* selector, int bufferLimit,
                               int keepCapacity);
    ~SizeHeaderTcpSocketChannel() override;

    // Only while open and in STATE_OPEN: the header, then the payload; an
    // empty payload is a header alone.
    bool sendPacket(const core::Binary& payload);
    // The same with the payload written in place: writePayload appends it to
    // the send queue it is given, and the header is filled in after. Saves
    // the copies of a payload built elsewhere first.
    bool sendFrame(const std::function<void(core::Binary*)>& writePayload);

    // One non-empty payload, in frame order. Frames with an empty payload are
    // consumed and not delivered.
    std::function<void(core::Binary&)> onPacket;
    // The same without a copy: the payload's bytes where they lie, valid
    // until onPacketsRead of the same read returns (or the next read, without
    // that hook). When set it is called instead of onPacket.
    std::function<void(const char* data, int length)> onPacketData;
    // After the packets of one read have been handed over (while the channel
    // still exists): an owner that queued work per packet does it once here.
    std::function<void()> onPacketsRead;

private:
    void _onRecv(core::Binary& chunk);
    // Hands over the frames the chunk completes; the bytes at its end that
    // begin the next frame (to be held) are counted in the answer.
    int _takeFrames(core::Binary& chunk);
    // A header value that can start a frame of this channel.
    bool _isFrameSize(int size) const;
    // Hands one payload over; false when the channel is gone or no longer
    // open (a hook destroyed or aborted it), so no further frame is taken.
    bool _deliver(const char* payload, int length, const bool* destroyed);

    core::StreamBuffer m_recvBuffer;
    int m_frameLimit;
    // m_recvBuffer holds a frame handed over in the current read.
    bool m_heldDelivered = false;
};

} // namespace qk::net
