#pragma once

#include <functional>

#include "core/Array.h"
#include "core/HashMap.h"
#include "core/Timer.h"
#include "net/socket/SocketAddress.h"
#include "webtask/forward/ForwardTimings.h"
#include "webtask/forward/RelayChannelTable.h"

namespace qk::net {
class SocketEventSelector;
}

namespace webtask {

class ITcpSocketLogic;
class TcpForwardChannel;
class TcpTunnelChannel;

// The relayed TCP connections of one pass, by cid. Finished channels are
// collected by a one-second sweep; each reports its end as it goes. Task
// thread only; the channels are deleted only between selector runs.
class TcpForwardChannelManager {
public:
    // Owns the channels.
    using Channels = RelayChannelTable::Table<TcpForwardChannel>;

    TcpForwardChannelManager(qk::net::SocketEventSelector* selector, ITcpSocketLogic* socketLogic,
                             const ForwardTimings& timings = ForwardTimings());
    // Deletes every channel (each reports its end) before the tunnel goes.
    virtual ~TcpForwardChannelManager();
    TcpForwardChannelManager(const TcpForwardChannelManager&) = delete;
    TcpForwardChannelManager& operator=(const TcpForwardChannelManager&) = delete;

    // A new channel that starts its connect, or null when the cid is taken.
    TcpForwardChannel* create(long long cid, const qk::net::SocketAddress& target,
                              const qk::net::SocketAddress& peer);
    TcpForwardChannel* find(long long cid) const;
    void remove(long long cid);
    void clear();
    // The sweep, and read credit held back while the tunnel was congested.
    void update();
    // Writes what the channels queued for their targets during the pushes of
    // one tunnel read: the tunnel's onPushesRead.
    void flush();
    // Hands the tunnel's "channel_send", "channel_recv", "channel_shutdown"
    // and "channel_disconnect" to the channel of their cid (unknown gets a
    // cid that none has) and writes the data of each read once it is
    // dispatched. "channel_connect" stays the owner's.
    void serve(TcpTunnelChannel* tunnel, const std::function<void(long long)>& unknown);

    int count() const { return m_channels.count(); }
    const Channels& channels() const { return m_channels; }

private:
    void _sweep();

    qk::net::SocketEventSelector* m_selector;
    ITcpSocketLogic* m_socketLogic;
    Channels m_channels;
    qk::core::Timer m_sweepTimer;
    qk::core::Array<long long> m_heldCids;
    qk::core::Array<long long> m_queuedCids;
    ForwardTimings m_timings;
};

} // namespace webtask
