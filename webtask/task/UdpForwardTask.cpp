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
    m_delay.store(-1);
    const String& server = m_option.server;
    if (server.isEmpty()) {
        _log(u"> 服务器地址无效");
        return;
    }
    if (m_option.proxy.isEmpty())
        _log(String(u"> 正在连接到: ") + server);
    else
        _log(String(u"> 正在连接到: ") + server + u", 代理: " + m_option.proxy);

    UdpTunnelChannel tunnel(server, qk::net::URL(m_option.proxy), m_timings);
    tunnel.keepRunning = [this] { return _isRunning(); };
    if (!tunnel.isConnected()) {
        _log(String(u"> 连接失败: ") + server);
        return;
    }
    UdpForwardChannelManager manager(tunnel.selector(), &tunnel, m_timings);
    tunnel.onChannelSend = [this, &manager](long long cid, const Binary& data,
                                            const qk::net::SocketAddress& peer) {
        if (!m_acs->isAllowed(peer.ip)) {
            _log(String(u"> 拦截: ") + peer.ip.toString());
            return;
        }
        qk::net::SocketAddress target = parseForwardTarget(m_option.localAddress, peer);
        if (target.ip.value == 0)
            return;
        UdpForwardChannel* channel = manager.find(peer);
        if (channel == nullptr)
            channel = manager.create(cid, target, peer);
        if (channel != nullptr)
            channel->sendToLocal(data);
    };

    _log(String(u"> 正在绑定通道: ") + server + u" [UDP]");
    if (!tunnel.bind(m_option.key)) {
        _log(String(u"> 绑定通道失败: ") + tunnel.lastMsg());
        return;
    }
    _log(u"> 在线");
    while (_isRunning()) {
        if (!tunnel.isConnected()) {
            _log(String(u"> 通道服务器断开: ") + server);
            break;
        }
        tunnel.tick();
        manager.update();
        m_delay.store(static_cast<int>(tunnel.delay()));
        if (!m_snapshotReady.load()) {
            _snapshotConnections(manager);
            m_snapshotReady.store(true);
        }
    }
    tunnel.unbind();
    m_delay.store(-1);
}

void UdpForwardTask::_snapshotConnections(const UdpForwardChannelManager& manager) {
    qk::core::Array<ForwardConnection> connections;
    for (const auto& entry : manager.channels()) {
        const UdpForwardChannel* channel = entry.second;
        ForwardConnection connection;
        connection.protocol = u"UDP";
        connection.targetAddress = channel->target();
        connection.localAddress = channel->local();
        connection.peerAddress = channel->peer();
        connection.bytesToLocal = channel->bytesToLocal();
        connection.bytesFromLocal = channel->bytesFromLocal();
        connection.startTime = channel->createTime();
        connections.append(std::move(connection));
    }
    _publishConnections(std::move(connections));
}

} // namespace webtask
