#include "webtask/forward/UdpForwardChannel.h"

#include "core/Assert.h"
#include "net/channel/UdpSocketChannel.h"
#include "webtask/forward/IUdpSocketLogic.h"

namespace webtask {

using qk::core::Binary;

// Every datagram's length is given back at once, so the credit stays here and
// the relay always reads.
static constexpr int UDP_READ_CREDIT = 0x20000;

UdpForwardChannel::UdpForwardChannel(qk::net::SocketEventSelector* selector, IUdpSocketLogic* socketLogic,
                                     long long cid, const qk::net::SocketAddress& target,
                                     const qk::net::SocketAddress& peer, int idleTimeoutMs)
    : m_server(selector, qk::net::SocketAddress::ANY), m_socketLogic(socketLogic), m_cid(cid),
      m_target(target), m_peer(peer), m_createTime(qk::core::DateTime::now()) {
    QK_ASSERT(m_socketLogic);
    qk::net::UdpSocketChannel* channel = m_server.channel.get();
    if (channel == nullptr) {
        return;
    }
    channel->idleTimer.restart(idleTimeoutMs);
    m_local = channel->localAddress();
    channel->onRecv = [this, channel](Binary& data, const qk::net::SocketAddress& from) {
        // Credit comes back for stray datagrams too: otherwise a sender other
        // than the target could use it up and stop the relay for good.
        channel->addRecvLength(data.length());
        if (from.ip.value != m_target.ip.value || from.port != m_target.port) {
            return;
        }
        m_socketLogic->channelSend(m_cid, data, m_peer);
        m_bytesFromLocal += data.length();
    };
    channel->addRecvLength(UDP_READ_CREDIT);
}

UdpForwardChannel::~UdpForwardChannel() = default;

bool UdpForwardChannel::isAlive() const {
    return m_server.channel != nullptr && m_server.channel->isOpen();
}

void UdpForwardChannel::sendToLocal(const Binary& datagram) {
    // Written at once rather than at the next selector pass (latency on the
    // player's round trip).
    if (m_server.channel != nullptr && m_server.channel->sendTo(datagram, m_target)) {
        m_server.channel->onEvent(qk::net::ISocketEventHandler::EVENT_WRITE);
    }
    m_bytesToLocal += datagram.length();
}

} // namespace webtask
