#pragma once

#include <functional>

#include "webtask/forward/IUdpSocketLogic.h"
#include "webtask/forward/TunnelChannel.h"

namespace webtask {

// The tunnel channel of a UDP forward: "channel_send" pushes become one
// callback; datagrams for the server are dropped, not queued, while 2 MiB or
// more wait unwritten on the connection. Task thread only.
class UdpTunnelChannel : public TunnelChannel, public IUdpSocketLogic {
public:
    UdpTunnelChannel(const qk::core::String& server, const qk::net::URL& proxy,
                     const ForwardTimings& timings = ForwardTimings(),
                     KeepRunning keepRunning = KeepRunning());
    ~UdpTunnelChannel() override;

    void channelSend(long long cid, const qk::core::Binary& data,
                     const qk::net::SocketAddress& peer) override;

    // cid, datagram and remote peer of a datagram from the server.
    std::function<void(long long, const qk::core::Binary&, const qk::net::SocketAddress&)> onChannelSend;

protected:
    void onPackage(Package& package, const ReplyFunction& reply) override;
};

} // namespace webtask
