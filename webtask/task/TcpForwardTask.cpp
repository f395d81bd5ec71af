#include "webtask/task/TcpForwardTask.h"

#include "net/URL.h"
#include "webtask/forward/TcpForwardChannel.h"
#include "webtask/forward/TcpForwardChannelManager.h"
#include "webtask/forward/TcpTunnelChannel.h"
#include "webtask/forward/TunnelValue.h"
#include "webtask/task/AccessControlService.h"
#include "webtask/task/ForwardTarget.h"

namespace webtask {

using qk::core::String;

TcpForwardTask::TcpForwardTask(AccessControlService* acs, const ForwardOption& option,
                               const ForwardTimings& timings)
    : ForwardTask(acs, option, timings) {
    // Set before the thread starts, so that code on the new thread already finds it.
    m_runThread = &m_thread;
    m_thread.start([this] { _runPasses([this] { _threadLoopTcp(); }); });
}

TcpForwardTask::~TcpForwardTask() {
    // The thread works on this object and m_thread is one of its members, so it has to end before
    // the members are destroyed.
    m_thread.join(-1);
}

void TcpForwardTask::_threadLoopTcp() {
    if (!_beginPass()) {
        return;
    }
    TcpTunnelChannel tunnel(m_option.server, qk::net::URL(m_option.proxy), m_timings,
                            [this] { return _isRunning(); });
    if (!_checkConnected(tunnel)) {
        return;
    }
    // Declared after the tunnel: destroyed first, so every relayed channel
    // ends before the connection goes.
    TcpForwardChannelManager manager(tunnel.selector(), &tunnel, m_timings);
    // Wired before the bind, so no event can come in after it without a handler. The callbacks
    // hold references to locals of this pass and must not be called once it has returned.
    _wireCallbacks(tunnel, manager);
    if (!_bind(tunnel, u" [TCP]")) {
        return;
    }
    _serve(
        tunnel, [&manager] { manager.update(); }, [&] { _kickRefused(tunnel, manager); },
        [&manager, this] { _snapshotOf(manager, u"TCP"); });
}

void TcpForwardTask::_wireCallbacks(TcpTunnelChannel& tunnel, TcpForwardChannelManager& manager) {
    auto unknown = [this, &tunnel](long long cid) {
        _log(String(u"> 未找到ID: ") + TunnelValue::fromLong(cid).toString());
        tunnel.channelDisconnect(cid);
    };
    tunnel.onChannelConnect = [this, &tunnel, &manager](long long cid, const qk::net::SocketAddress& peer) {
        if (!m_acs->isAllowed(peer.ip)) {
            _log(String(u"> 拦截: ") + peer.ip.toString());
            tunnel.channelAckConnect(cid, false);
            return;
        }
        qk::net::SocketAddress target = parseForwardTarget(m_option.localAddress, peer);
        if (target.ip.value == 0 || manager.count() >= MAX_RELAYED_CHANNELS ||
            manager.create(cid, target, peer) == nullptr) {
            tunnel.channelAckConnect(cid, false);
        }
    };
    manager.serve(&tunnel, unknown);
}

void TcpForwardTask::_kickRefused(TcpTunnelChannel& tunnel, TcpForwardChannelManager& manager) {
    // The loop goes on from the current entry after disconnect(), so that call must not remove
    // entries from the map.
    for (auto& entry : manager.channels()) {
        TcpForwardChannel* channel = entry.second.get();
        if (m_acs->isAllowed(channel->peer().ip)) {
            continue;
        }
        // Read before disconnect(), which may change the state the test below depends on.
        bool connected = channel->state() == TcpForwardChannel::STATE_CONNECTED;
        channel->disconnect();
        // The server would otherwise hold the remote player's connection open:
        // nothing else tells it that this end is gone.
        if (connected) {
            tunnel.channelDisconnect(channel->cid());
        }
    }
}

} // namespace webtask
