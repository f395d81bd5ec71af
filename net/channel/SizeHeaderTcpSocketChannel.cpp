#include "net/channel/SizeHeaderTcpSocketChannel.h"

#include "net/channel/SizeHeaderCapsulator.h"

namespace qk::net {

using core::Binary;

SizeHeaderTcpSocketChannel::SizeHeaderTcpSocketChannel(Socket* socket, SocketEventSelector* selector,
                                                       int bufferLimit, int keepCapacity)
    : TcpSocketChannel(socket, selector), m_recvBuffer(bufferLimit, keepCapacity) {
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

void SizeHeaderTcpSocketChannel::_onRecv(Binary& chunk) {
    // Every byte read is granted again at once, so the credit stays put.
    addRecvLength(chunk.length());
    if (!m_recvBuffer.write(chunk)) {
        abort();
        return;
    }
    SizeHeaderCapsulator capsulator(&m_recvBuffer);
    Binary packet;
    const bool* destroyed = _destroyedFlag();
    while (capsulator.readPacket(&packet)) {
        if (!packet.isEmpty() && onPacket) {
            onPacket(packet);
            if (destroyed != nullptr && *destroyed) {
                return;
            }
        }
    }
    if (capsulator.hasBrokenHeader()) {
        abort();
    }
}

} // namespace qk::net
