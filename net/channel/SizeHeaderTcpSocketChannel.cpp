#include "net/channel/SizeHeaderTcpSocketChannel.h"

#include "net/channel/SizeHeaderCapsulator.h"

namespace qk::net {

using core::Binary;

SizeHeaderTcpSocketChannel::SizeHeaderTcpSocketChannel(Socket* socket, SocketEventSelector* selector,
                                                       int bufferLimit, int keepCapacity)
    : TcpSocketChannel(socket, selector), m_recvBuffer(bufferLimit, keepCapacity), m_frameLimit(bufferLimit) {
    addRecvLength(RECV_CREDIT);
    onRecv = [this](Binary& chunk) { _onRecv(chunk); };
}

SizeHeaderTcpSocketChannel::~SizeHeaderTcpSocketChannel() = default;

bool SizeHeaderTcpSocketChannel::sendPacket(const Binary& payload) {
    _checkThread();
    return sendFrame([&payload](Binary* out) { out->append(payload); });
}

namespace {

constexpr int HEADER_SIZE = SizeHeaderCapsulator::HEADER_SIZE;

} // namespace

bool SizeHeaderTcpSocketChannel::_isFrameSize(int size) const {
    // A frame larger than the limit could never be held: without this check
    // the stream would swallow every later frame until the buffer overflowed.
    return size >= HEADER_SIZE && size <= m_frameLimit;
}

bool SizeHeaderTcpSocketChannel::_deliver(const char* payload, int length, const bool* destroyed) {
    if (length > 0) {
        if (onPacketData) {
            onPacketData(payload, length);
        } else if (onPacket) {
            Binary packet(payload, length);
            onPacket(packet);
        }
        if (_gone(destroyed)) {
            return false;
        }
    }
    return isOpen() && state() == STATE_OPEN;
}

bool SizeHeaderTcpSocketChannel::sendFrame(const std::function<void(Binary*)>& writePayload) {
    Binary* queue = _sendQueue();
    if (queue == nullptr) {
        return false;
    }
    int start = queue->length();
    queue->append("\0\0\0\0", HEADER_SIZE);
    writePayload(queue);
    SizeHeaderCapsulator::writeHeader(queue->data() + start, queue->length() - start);
    return true;
}

void SizeHeaderTcpSocketChannel::_onRecv(Binary& chunk) {
    const bool* destroyed = _destroyedFlag();
    int tail = _takeFrames(chunk);
    if (_gone(destroyed)) {
        return;
    }
    if (onPacketsRead) {
        onPacketsRead();
        if (_gone(destroyed)) {
            return;
        }
    }
    // Only now may the frame held from earlier reads, which a hook may still
    // have been pointing into, give way to the start of the next one.
    if (m_heldDelivered) {
        m_heldDelivered = false;
        m_recvBuffer.clear();
    }
    // The start of a frame, shorter than the frame and so under the limit.
    if (tail > 0 && !m_recvBuffer.write(chunk.data() + chunk.length() - tail, tail)) {
        abort();
    }
}

int SizeHeaderTcpSocketChannel::_takeFrames(Binary& chunk) {
    // Every byte read is granted again at once, so the credit stays put.
    addRecvLength(chunk.length());
    const char* p = chunk.data();
    int n = chunk.length();
    const bool* destroyed = _destroyedFlag();
    // A frame begun in an earlier read is completed first, from just the bytes
    // it still lacks.
    while (!m_recvBuffer.isEmpty() && n > 0) {
        int held = m_recvBuffer.length();
        int missing = held < HEADER_SIZE ? HEADER_SIZE - held
                                         : SizeHeaderCapsulator::readHeader(m_recvBuffer.data()) - held;
        int take = missing < n ? missing : n;
        if (!m_recvBuffer.write(p, take)) {
            abort();
            return 0;
        }
        p += take;
        n -= take;
        if (m_recvBuffer.length() < HEADER_SIZE) {
            return 0;
        }
        int size = SizeHeaderCapsulator::readHeader(m_recvBuffer.data());
        if (!_isFrameSize(size)) {
            abort();
            return 0;
        }
        if (m_recvBuffer.length() == size) {
            // Kept until the read's packets have all been handed over.
            m_heldDelivered = true;
            if (!_deliver(m_recvBuffer.data() + HEADER_SIZE, size - HEADER_SIZE, destroyed)) {
                return 0;
            }
            break;
        }
    }
    while (n >= HEADER_SIZE) {
        int size = SizeHeaderCapsulator::readHeader(p);
        if (!_isFrameSize(size)) {
            abort();
            return 0;
        }
        if (n < size) {
            break;
        }
        if (!_deliver(p + HEADER_SIZE, size - HEADER_SIZE, destroyed)) {
            return 0;
        }
        p += size;
        n -= size;
    }
    return n;
}

} // namespace qk::net
