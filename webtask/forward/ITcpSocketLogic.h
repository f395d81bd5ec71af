#pragma once

#include "core/Binary.h"

namespace webtask {

// What a relayed TCP connection says to the tunnel server: one channel
// package per call, for the connection's cid.
class ITcpSocketLogic {
public:
    virtual void channelAckConnect(long long cid, bool connected) = 0;
    virtual void channelSend(long long cid, const qk::core::Binary& data) = 0;
    virtual void channelRecv(long long cid, int length) = 0;
    virtual void channelShutdown(long long cid) = 0;
    virtual void channelDisconnect(long long cid) = 0;
    virtual ~ITcpSocketLogic() = default;

    // True while the way to the server is so far behind that relayed
    // connections should read no more from their targets for now.
    virtual bool isCongested() const { return false; }
};

} // namespace webtask
