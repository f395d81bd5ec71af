/*
 * Relays UDP datagrams on a thread of its own, with a tunnel and a channel manager built anew for
 * each pass. A datagram from the tunnel passes the access list, gets its target, and goes to the
 * channel of its peer, which is created on first need. A datagram that fails a step is dropped
 * without an answer to the server.
 */
#include "webtask/task/UdpForwardTask.h"

#include "net/URL.h"
#include "webtask/forward/UdpForwardChannel.h"
#include "webtask/forward/UdpForwardChannelManager.h"
#include "webtask/forward/UdpTunnelChannel.h"
#include "webtask/task/AccessControlService.h"
#include "webtask/task/ForwardTarget.h"

namespace webtask {

using qk::core::Binary;
using qk::core::String;

UdpForwardTask::UdpForwardTask(AccessControlService* acs, const ForwardOption& option,
                               const ForwardTimings& timings)
    : ForwardTask(acs, option, timings) {
    m_runThread = &m_thread;
    m_thread.start([this] { _runPasses([this] { _threadLoopUdp(); }); });
}

UdpForwardTask::~UdpForwardTask() {
    m_thread.join(-1);
}

void UdpForwardTask::_threadLoopUdp() {
    if (!_beginPass()) {
        return;
    }
    UdpTunnelChannel tunnel(m_option.server, qk::net::URL(m_option.proxy), m_timings,
                            [this] { return _isRunning(); });
    if (!_checkConnected(tunnel)) {
        return;
    }
    // Declared after the tunnel it points to, so it is destroyed first.
    UdpForwardChannelManager manager(tunnel.selector(), &tunnel, m_timings);
    // Set before the bind, so that the first datagram already finds its handler.
    tunnel.onChannelSend = [this, &manager](long long cid, const Binary& data,
                                            const qk::net::SocketAddress& peer) {
        if (!m_acs->isAllowed(peer.ip)) {
            _log(String(u"> 拦截: ") + peer.ip.toString());
            return;
        }
        qk::net::SocketAddress target = parseForwardTarget(m_option.localAddress, peer);
        if (target.ip.value == 0) {
            return;
        }
        // The peer address is the key, not the id: datagrams from one peer share a channel even if
        // their ids differ, and the id counts only when the channel is created.
        UdpForwardChannel* channel = manager.find(peer);
        if (channel == nullptr) {
            channel = manager.create(cid, target, peer);
        }
        // Null here means that create() gave no channel; this datagram is dropped, and the peer's
        // next one tries again.
        if (channel != nullptr) {
            channel->sendToLocal(data);
        }
    };
    if (!_bind(tunnel, u" [UDP]")) {
        return;
    }
    // The access list is tested per datagram, so a change needs no pass over
    // the channels.
    _serve(
        tunnel, [&manager] { manager.update(); }, nullptr,
        [&manager, this] { _snapshotOf(manager, u"UDP"); });
}

} // namespace webtask
