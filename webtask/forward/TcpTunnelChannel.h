#pragma once

#include <functional>

#include "core/lang/Queue.h"
#include "webtask/forward/ITcpSocketLogic.h"
#include "webtask/forward/TunnelChannel.h"

namespace qk::net {
class SocketAddress;
}

namespace webtask {

// The tunnel channel of a TCP forward: turns the server's channel pushes into
// five callbacks and sends the client's channel packages. While more than
// 128 KiB wait unwritten on the connection, new channel packages queue up and
// leave in order as it drains; requests (bind, ping, unbind) go ahead of them.
// Task thread only.
class TcpTunnelChannel : public TunnelChannel, public ITcpSocketLogic {
public:
    TcpTunnelChannel(const qk::core::String& server, const qk::net::URL& proxy,
                     const ForwardTimings& timings = ForwardTimings(),
                     KeepRunning keepRunning = KeepRunning());
    ~TcpTunnelChannel() override;

    void channelAckConnect(long long cid, bool connected) override;
    void channelSend(long long cid, const qk::core::Binary& data) override;
    void channelRecv(long long cid, int length) override;
    void channelShutdown(long long cid) override;
    void channelDisconnect(long long cid) override;
    // Unwritten bytes plus queued packages above 8 MiB: the relayed
    // connections hold back the read credit the server grants until it falls.
    bool isCongested() const override;

    int queuedPackages() const { return m_sendQueue.count(); }
    long long queuedBytes() const { return m_queuedBytes; }

    // Set by the owner before bind.
    std::function<void(long long, const qk::net::SocketAddress&)> onChannelConnect;
    std::function<void(long long, const qk::core::Binary&)> onChannelSend;
    std::function<void(long long, int)> onChannelRecv;
    std::function<void(long long)> onChannelShutdown;
    std::function<void(long long)> onChannelDisconnect;

protected:
    void onPackage(Package& package, const ReplyFunction& reply) override;

private:
    // flush false: queued only; the caller writes after its last package.
    void _sendPackage(Package&& package, bool flush = true);
    void _drainQueue();
    static long long _sizeOf(const Package& package);

    qk::core::Queue<Package> m_sendQueue;
    long long m_queuedBytes = 0;
};

} // namespace webtask
