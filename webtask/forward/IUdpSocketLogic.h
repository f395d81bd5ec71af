#pragma once

#include "core/Binary.h"

namespace qk::net {
class SocketAddress;
}

namespace webtask {

// What a UDP relay channel says to the tunnel server: one datagram from the
// target for a remote peer.
class IUdpSocketLogic {
public:
    virtual void channelSend(long long cid, const qk::core::Binary& data,
                             const qk::net::SocketAddress& peer) = 0;
    virtual ~IUdpSocketLogic() = default;
};

} // namespace webtask
