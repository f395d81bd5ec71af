#pragma once

#include "core/HashMap.h"
#include "core/Timer.h"
#include "net/socket/SocketAddress.h"
#include "webtask/forward/ForwardTimings.h"
#include "webtask/forward/RelayChannelTable.h"

namespace qk::net {
class SocketEventSelector;
}

namespace webtask {

class IUdpSocketLogic;
class UdpForwardChannel;

// The UDP relay channels of one pass, one per remote peer address, with a
// one-second sweep of channels whose socket closed (idle time-out, error).
// Task thread only.
class UdpForwardChannelManager {
public:
    // Owns the channels.
    using Channels = RelayChannelTable::Table<UdpForwardChannel>;

    UdpForwardChannelManager(qk::net::SocketEventSelector* selector, IUdpSocketLogic* socketLogic,
                             const ForwardTimings& timings = ForwardTimings());
    virtual ~UdpForwardChannelManager();
    UdpForwardChannelManager(const UdpForwardChannelManager&) = delete;
    UdpForwardChannelManager& operator=(const UdpForwardChannelManager&) = delete;

    // The address shifted left by 16 bits with the port in the low bits.
    static long long keyOf(const qk::net::SocketAddress& peer);

    UdpForwardChannel* find(const qk::net::SocketAddress& peer) const;
    // Null when that peer already has a channel.
    UdpForwardChannel* create(long long cid, const qk::net::SocketAddress& target,
                              const qk::net::SocketAddress& peer);
    void remove(long long key);
    void clear();
    void update();

    int count() const { return m_channels.count(); }
    const Channels& channels() const { return m_channels; }

private:
    qk::net::SocketEventSelector* m_selector;
    IUdpSocketLogic* m_socketLogic;
    Channels m_channels;
    qk::core::Timer m_sweepTimer;
    int m_idleTimeoutMs;
};

} // namespace webtask
