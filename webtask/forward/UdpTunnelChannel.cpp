/*
 * Carries UDP datagrams both ways over the tunnel connection as "channel_send" packages.
 * channelSend packs the channel id, the data and the remote peer's address into one; onPackage
 * unpacks those that arrive for onChannelSend and leaves other packages to the base class.
 */
#include "webtask/forward/UdpTunnelChannel.h"

#include <utility>

#include "net/socket/SocketAddress.h"
#include "webtask/forward/TunnelKeys.h"
#include "webtask/forward/TunnelValue.h"

namespace webtask {

using qk::core::Binary;

// No flow control for UDP: above this backlog answers are dropped, since a
// late datagram is worth less than a fresh one.
static constexpr int UDP_BACKLOG_LIMIT = 2097152;

UdpTunnelChannel::UdpTunnelChannel(const qk::core::String& server, const qk::net::URL& proxy,
                                   const ForwardTimings& timings, KeepRunning keepRunning)
    : TunnelChannel(server, proxy, timings, std::move(keepRunning)) {}

UdpTunnelChannel::~UdpTunnelChannel() = default;

void UdpTunnelChannel::channelSend(long long cid, const Binary& data, const qk::net::SocketAddress& peer) {
    // Tested before the new datagram is added, so the backlog can pass the limit by one package:
    // at 2097151 it is still sent, at 2097152 dropped. The caller is not told.
    if (m_channel == nullptr || backlog() >= UDP_BACKLOG_LIMIT) {
        return;
    }
    Package package;
    package[TunnelKeys::doKey()] = Binary("channel_send");
    package[TunnelKeys::cid()] = TunnelValue::fromLong(cid);
    package[TunnelKeys::buffer()] = data;
    package[TunnelKeys::toAddr()] = TunnelValue::fromAddress(peer);
    _send(package);
}

void UdpTunnelChannel::onPackage(Package& package, const ReplyFunction& reply) {
    if (!TunnelKeys::is(package.value(TunnelKeys::doKey()), "channel_send")) {
        TunnelChannel::onPackage(package, reply);
        return;
    }
    // The peer comes from origAddr here, while channelSend names it in toAddr. reply stays unused,
    // and without a callback the datagram is dropped.
    if (onChannelSend) {
        onChannelSend(TunnelValue::toLong(package.value(TunnelKeys::cid())),
                      package.value(TunnelKeys::buffer()),
                      TunnelValue::toAddress(package.value(TunnelKeys::origAddr())));
    }
}

} // namespace webtask
