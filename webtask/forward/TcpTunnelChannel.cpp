/*
 * Translates relay calls into packages named by their "do" entry, and incoming pushes back into
 * callbacks by the same entry. An outgoing package goes straight to the connection while little is
 * unwritten there; otherwise it joins m_sendQueue, which the connection's onSent hook drains in
 * order. m_queuedBytes follows that queue, so isCongested() can count both stores.
 */
#include "webtask/forward/TcpTunnelChannel.h"

#include <algorithm>
#include <utility>

#include "net/channel/SizeHeaderTcpSocketChannel.h"
#include "net/socket/SocketAddress.h"
#include "webtask/forward/TunnelKeys.h"
#include "webtask/forward/TunnelValue.h"

namespace webtask {

using qk::core::Binary;
using qk::core::String;

namespace {

// Unwritten bytes on the tunnel connection above which channel packages wait
// in the queue.
constexpr int SEND_BACKLOG_LIMIT = 0x20000;
// Unwritten plus queued bytes above which relayed connections stop reading.
constexpr long long CONGESTION_LIMIT = 8LL * 1024 * 1024;
// The most relayed bytes in one "channel_send".
constexpr int SEND_PIECE = 8192;

} // namespace

TcpTunnelChannel::TcpTunnelChannel(const String& server, const qk::net::URL& proxy,
                                   const ForwardTimings& timings, KeepRunning keepRunning)
    : TunnelChannel(server, proxy, timings, std::move(keepRunning)) {
    // The base constructor leaves m_channel null when the connect failed, so there is nothing to
    // hook.
    if (m_channel == nullptr) {
        return;
    }
    // A handler already installed is kept and called after the drain; the test before the call
    // matters because calling an empty std::function throws.
    std::function<void(int)> previous = m_channel->onSent;
    m_channel->onSent = [this, previous](int sent) {
        _drainQueue();
        if (previous) {
            previous(sent);
        }
    };
}

TcpTunnelChannel::~TcpTunnelChannel() = default;

// An estimate, not the encoded size: each value's length plus a flat 16 for its key and framing. A
// "channel_shutdown" for cid 42 counts 16 + 16 + 2 + 16 = 50. Push and pop must use the same
// formula, or m_queuedBytes would drift.
long long TcpTunnelChannel::_sizeOf(const Package& package) {
    long long size = 0;
    for (const auto& entry : package) {
        size += entry.second.length() + 16;
    }
    return size;
}

void TcpTunnelChannel::_sendPackage(Package&& package, bool flush) {
    // Both tests are needed: with packages still queued, a new one must line up behind them even
    // if the backlog has fallen, or data of one cid would arrive out of order.
    if (m_sendQueue.isEmpty() && backlog() < SEND_BACKLOG_LIMIT) {
        if (flush) {
            _send(package);
        } else {
            _queue(package);
        }
        return;
    }
    // Measured before the move, which may leave the package empty. The flush argument plays no
    // part here, since a queued package leaves with a later drain.
    m_queuedBytes += _sizeOf(package);
    m_sendQueue.push(std::move(package));
}

void TcpTunnelChannel::_drainQueue() {
    // The limit is tested before each package, so the last one taken may carry the backlog past
    // it.
    while (!m_sendQueue.isEmpty() && backlog() < SEND_BACKLOG_LIMIT) {
        Package package;
        m_sendQueue.pop(&package);
        m_queuedBytes -= _sizeOf(package);
        // Called from the connection's write step, which writes it next.
        _queue(package);
    }
}

bool TcpTunnelChannel::isCongested() const {
    // The sum is 64-bit because m_queuedBytes is, and exactly 8 MiB does not yet count as
    // congested.
    return backlog() + m_queuedBytes > CONGESTION_LIMIT;
}

void TcpTunnelChannel::channelAckConnect(long long cid, bool connected) {
    Package package;
    package[TunnelKeys::doKey()] = Binary("channel_ack_connect");
    package[TunnelKeys::cid()] = TunnelValue::fromLong(cid);
    package[TunnelKeys::connected()] = TunnelValue::fromBool(connected);
    _sendPackage(std::move(package));
}

void TcpTunnelChannel::channelSend(long long cid, const Binary& data) {
    if (m_channel == nullptr) {
        return;
    }
    // A read may take up to 64 KiB; the server still gets packages of at
    // most 8192 bytes, as it always did, and they leave in one write.
    Binary cidText = TunnelValue::fromLong(cid);
    int at = 0;
    // The body runs at least once, so empty data still sends one package with an empty buffer.
    // 20000 bytes go out as 8192, 8192 and 3616. If the backlog reaches its limit midway, the
    // remaining pieces go to m_sendQueue in the same order.
    do {
        int n = std::min(SEND_PIECE, data.length() - at);
        Package package;
        package[TunnelKeys::doKey()] = Binary("channel_send");
        package[TunnelKeys::cid()] = cidText;
        package[TunnelKeys::buffer()] = Binary(data.data() + at, n);
        _sendPackage(std::move(package), false);
        at += n;
    } while (at < data.length());
    // One write for all the pieces handed to the connection above, which were passed with flush
    // false.
    _flush();
}

void TcpTunnelChannel::channelRecv(long long cid, int length) {
    Package package;
    package[TunnelKeys::doKey()] = Binary("channel_recv");
    package[TunnelKeys::cid()] = TunnelValue::fromLong(cid);
    package[TunnelKeys::length()] = TunnelValue::fromInt(length);
    _sendPackage(std::move(package));
}

// Shares the queue with channelSend(), so the shutdown cannot overtake data sent before it.
void TcpTunnelChannel::channelShutdown(long long cid) {
    Package package;
    package[TunnelKeys::doKey()] = Binary("channel_shutdown");
    package[TunnelKeys::cid()] = TunnelValue::fromLong(cid);
    _sendPackage(std::move(package));
}

void TcpTunnelChannel::channelDisconnect(long long cid) {
    Package package;
    package[TunnelKeys::doKey()] = Binary("channel_disconnect");
    package[TunnelKeys::cid()] = TunnelValue::fromLong(cid);
    _sendPackage(std::move(package));
}

void TcpTunnelChannel::onPackage(Package& package, const ReplyFunction& reply) {
    const Binary& command = package.value(TunnelKeys::doKey());
    // A push without a cid reads as cid 0.
    long long cid = TunnelValue::toLong(package.value(TunnelKeys::cid()));
    if (TunnelKeys::is(command, "channel_connect")) {
        // With no callback set the push is dropped here; it does not fall through to the base
        // class.
        if (onChannelConnect) {
            onChannelConnect(cid, TunnelValue::toAddress(package.value(TunnelKeys::origAddr())));
        }
    } else if (TunnelKeys::is(command, "channel_send")) {
        if (onChannelSend) {
            onChannelSend(cid, package.value(TunnelKeys::buffer()));
        }
    } else if (TunnelKeys::is(command, "channel_recv")) {
        if (onChannelRecv) {
            onChannelRecv(cid, TunnelValue::toInt(package.value(TunnelKeys::length())));
        }
    } else if (TunnelKeys::is(command, "channel_shutdown")) {
        if (onChannelShutdown) {
            onChannelShutdown(cid);
        }
    } else if (TunnelKeys::is(command, "channel_disconnect")) {
        if (onChannelDisconnect) {
            onChannelDisconnect(cid);
        }
    } else {
        // The base answers with an empty package, for which the reply function sends nothing, so
        // an unknown command is ignored.
        TunnelChannel::onPackage(package, reply);
    }
}

} // namespace webtask
