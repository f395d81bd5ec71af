#pragma once

#include <functional>
#include <initializer_list>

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
// Relayed data goes out at once; the small packages (acks, credit, ends)
// leave at the end of the selector pass, all of one pass in one write.
// Task thread only.
class TcpTunnelChannel : public TunnelChannel, public ITcpSocketLogic {
public:
    TcpTunnelChannel(const qk::core::String& server, const qk::net::URL& proxy,
                     const ForwardTimings& timings = ForwardTimings(),
                     KeepRunning keepRunning = KeepRunning());
    ~TcpTunnelChannel() override;

    void channelAckConnect(long long cid, bool connected) override;
    // Packages of at most 8192 bytes of data each, written together with
    // the data where it lies, without copying it first.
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
    // The data of a "channel_send" where it lies in the received frame,
    // valid until onPushesRead of the same read returns. When set it is
    // called instead of onChannelSend for the packages read in place, which
    // are all but the rare package that only decoding reads right.
    std::function<void(long long, const char*, int)> onChannelSendData;

protected:
    void onPackage(Package& package, const ReplyFunction& reply) override;
    // "channel_send" and "channel_recv", the relay's busy pushes, read where
    // they lie.
    bool onPackageData(const char* payload, int length) override;

private:
    // One entry of a small channel package.
    struct Field {
        const char* key;
        const char* value;
        int length;
    };
    // A small channel package of these entries, given in the codec's key
    // order: queued for the end of the pass, or behind the packages that
    // wait.
    void _sendFields(std::initializer_list<Field> fields);
    void _enqueue(qk::core::Binary&& frame);
    void _drainQueue();
    void _deliverSend(long long cid, const char* data, int length);

    // Encoded frames, header included, in the order they are to leave.
    qk::core::Queue<qk::core::Binary> m_sendQueue;
    long long m_queuedBytes = 0;
};

} // namespace webtask
