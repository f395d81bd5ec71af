#include "net/channel/SizeHeaderTcpSocketChannel.h"

#include <cstdint>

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
    if (!isOpen() || state() != STATE_OPEN) {
        return false;
    }
    unsigned size = static_cast<unsigned>(payload.length()) + SizeHeaderCapsulator::HEADER_SIZE;
    char header[SizeHeaderCapsulator::HEADER_SIZE] = {
        static_cast<char>(size & 0xFF), static_cast<char>((size >> 8) & 0xFF),
        static_cast<char>((size >> 16) & 0xFF), static_cast<char>((size >> 24) & 0xFF)};
    return send(Binary(header, SizeHeaderCapsulator::HEADER_SIZE)) && send(payload);
}

namespace {

constexpr int HEADER_SIZE = SizeHeaderCapsulator::HEADER_SIZE;

int _headerAt(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<int>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                            static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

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
    auto size = static_cast<uint32_t>(queue->length() - start);
    char* header = queue->data() + start;
    for (int i = 0; i < HEADER_SIZE; ++i) {
        header[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    }
    return true;
}

void SizeHeaderTcpSocketChannel::_onRecv(Binary& chunk) {
    const bool* destroyed = _destroyedFlag();
    _takeFrames(chunk);
    if (!_gone(destroyed) && onPacketsRead) {
        onPacketsRead();
    }
}

void SizeHeaderTcpSocketChannel::_takeFrames(Binary& chunk) {
    // Every byte read is granted again at once, so the credit stays put.
    addRecvLength(chunk.length());
    const char* p = chunk.data();
    int n = chunk.length();
    const bool* destroyed = _destroyedFlag();
    // A frame begun in an earlier read is completed first, from just the bytes
    // it still lacks.
    while (!m_recvBuffer.isEmpty() && n > 0) {
        int held = m_recvBuffer.length();
        int missing = held < HEADER_SIZE ? HEADER_SIZE - held : _headerAt(m_recvBuffer.data()) - held;
        int take = missing < n ? missing : n;
        if (!m_recvBuffer.write(p, take)) {
            abort();
            return;
        }
        p += take;
        n -= take;
        if (m_recvBuffer.length() < HEADER_SIZE) {
            return;
        }
        int size = _headerAt(m_recvBuffer.data());
        if (!_isFrameSize(size)) {
            abort();
            return;
        }
        if (m_recvBuffer.length() == size) {
            if (!_deliver(m_recvBuffer.data() + HEADER_SIZE, size - HEADER_SIZE, destroyed)) {
                return;
            }
            m_recvBuffer.clear();
        }
    }
    while (n >= HEADER_SIZE) {
        int size = _headerAt(p);
        if (!_isFrameSize(size)) {
            abort();
            return;
        }
        if (n < size) {
            break;
        }
        if (!_deliver(p + HEADER_SIZE, size - HEADER_SIZE, destroyed)) {
            return;
        }
        p += size;
        n -= size;
    }
    // The start of a frame, shorter than the frame and so under the limit.
    if (n > 0 && !m_recvBuffer.write(p, n)) {
        abort();
    }
}

} // namespace qk::net
