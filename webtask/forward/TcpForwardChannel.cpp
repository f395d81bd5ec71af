#include "webtask/forward/TcpForwardChannel.h"

#include <climits>

#include "core/Assert.h"
#include "net/channel/TcpSocketChannel.h"
#include "net/socket/Socket.h"
#include "net/socket/SocketEventSelector.h"
#include "webtask/forward/ITcpSocketLogic.h"

namespace webtask {

using qk::core::Binary;

namespace {

constexpr int KEPT_BUFFER_BYTES = 65536;
constexpr int SEND_KEEP_BYTES = 16384;
// The server's first window after a successful connect.
constexpr int INITIAL_WINDOW = 0x20000;
// Writes to the target are reported in batches of at least this, to keep
// "channel_recv" traffic small.
constexpr int ACK_BATCH = 8192;
// Queued bytes for the target that are written at once, without waiting for
// the end of the tunnel read.
constexpr int FLUSH_BATCH = 32768;

// a + b, or false when the sum would pass INT_MAX.
bool _addCredit(int* total, int n) {
    if (n < 0 || *total > INT_MAX - n) {
        return false;
    }
    *total += n;
    return true;
}

} // namespace

TcpForwardChannel::TcpForwardChannel(qk::net::SocketEventSelector* selector, ITcpSocketLogic* socketLogic,
                                     long long cid, const qk::net::SocketAddress& target,
                                     const qk::net::SocketAddress& peer, int connectTimeoutMs,
                                     int idleTimeoutMs)
    : m_selector(selector), m_socketLogic(socketLogic), m_cid(cid), m_connector(selector), m_target(target),
      m_peer(peer), m_createTime(qk::core::DateTime::now()), m_idleTimeoutMs(idleTimeoutMs) {
    QK_ASSERT(m_selector);
    QK_ASSERT(m_socketLogic);
    m_state = STATE_CONNECTING;
    m_connector.connect(
        m_target, [this](qk::net::Socket* socket) { _onConnected(socket); }, connectTimeoutMs);
}

TcpForwardChannel::~TcpForwardChannel() {
    if (m_state == STATE_CONNECTING) {
        m_socketLogic->channelAckConnect(m_cid, false);
    } else if (m_state == STATE_NEW || m_state == STATE_CONNECTED) {
        m_socketLogic->channelShutdown(m_cid);
    }
    m_state = STATE_CLOSED;
    m_channel.reset();
    m_connector.close();
}

bool TcpForwardChannel::isAlive() const {
    return m_connector.isConnecting() || (m_channel != nullptr && m_channel->isOpen());
}

int TcpForwardChannel::readCredit() const {
    return m_channel == nullptr ? 0 : m_channel->recvLength();
}

void TcpForwardChannel::_onConnected(qk::net::Socket* socket) {
    if (socket == nullptr || !socket->isValid()) {
        m_socketLogic->channelAckConnect(m_cid, false);
        m_state = STATE_CLOSED;
        return;
    }
    m_local = socket->localAddress();
    socket->setNoDelay(true);
    // The kernel's buffer sizes stay Linux's own: its autotuning relays
    // faster than fixed 64 KiB buffers (measured by the forward benchmark).
    m_channel = std::make_unique<qk::net::TcpSocketChannel>(socket, m_selector);
    if (!m_channel->isOpen()) {
        // The selector refused the registration: a failed connect like any
        // other.
        m_channel.reset();
        m_socketLogic->channelAckConnect(m_cid, false);
        m_state = STATE_CLOSED;
        return;
    }
    m_channel->idleTimer.restart(m_idleTimeoutMs);
    m_channel->recvBufferKeep = KEPT_BUFFER_BYTES;
    // A relayed connection's queue for its target fills in batches of up to
    // FLUSH_BATCH and is usually written out at once: what it keeps between
    // batches stays small, so a hundred idle players cost little memory.
    m_channel->sendBufferKeep = SEND_KEEP_BYTES;
    m_channel->onRecv = [this](Binary& data) {
        if (m_state != STATE_CONNECTED) {
            return;
        }
        m_bytesFromLocal += data.length();
        m_socketLogic->channelSend(m_cid, data);
        if (m_socketLogic->isCongested()) {
            _holdUnspentCredit();
        }
    };
    m_channel->onSent = [this](int sent) {
        if (m_state == STATE_CONNECTED) {
            _ackReceived(sent);
        }
    };
    m_socketLogic->channelAckConnect(m_cid, true);
    _ackReceived(INITIAL_WINDOW);
    m_state = STATE_CONNECTED;
    if (m_pendingCredit > 0) {
        int pending = m_pendingCredit;
        m_pendingCredit = 0;
        _grantRead(pending);
    }
}

void TcpForwardChannel::_ackReceived(int length) {
    m_unackedBytes += length;
    if (m_unackedBytes >= ACK_BATCH) {
        m_serverWindow += m_unackedBytes;
        m_socketLogic->channelRecv(m_cid, m_unackedBytes);
        m_unackedBytes = 0;
    }
}

bool TcpForwardChannel::_acceptData(int length) {
    if (m_state != STATE_CONNECTED) {
        return false;
    }
    QK_ASSERT(m_channel);
    if (length > m_serverWindow) {
        // More than the window granted: the server is not playing by the
        // rules, and the bytes it pushes would pile up without bound.
        m_held.clear();
        m_channel->abort();
        m_state = STATE_CLOSED;
        m_socketLogic->channelDisconnect(m_cid);
        return false;
    }
    m_serverWindow -= length;
    m_bytesToLocal += length;
    return true;
}

void TcpForwardChannel::_askFlush() {
    if (!m_flushAsked) {
        m_flushAsked = true;
        if (onQueued) {
            onQueued(m_cid);
        }
    }
}

void TcpForwardChannel::sendToLocal(const Binary& data) {
    if (!_acceptData(data.length())) {
        return;
    }
    // Behind what is held, in order.
    _writeHeld();
    // One read of the tunnel brings several packages for a connection: they
    // are written together when the owner flushes (in the same pass, so no
    // latency is added), in one call instead of one each.
    if (!m_channel->send(data)) {
        return;
    }
    if (m_channel->unsentBytes() >= FLUSH_BATCH) {
        // Enough for one write: the queue stays small however much one read
        // brings.
        m_channel->onEvent(qk::net::ISocketEventHandler::EVENT_WRITE);
    } else {
        _askFlush();
    }
}

void TcpForwardChannel::sendToLocalHeld(const char* data, int length) {
    if (!_acceptData(length)) {
        return;
    }
    if (m_held.count() == qk::net::platform::MAX_SEND_PIECES) {
        _writeHeld();
    }
    m_held.append(qk::net::platform::SendPiece{data, length});
    _askFlush();
}

void TcpForwardChannel::_writeHeld() {
    if (m_held.isEmpty()) {
        return;
    }
    // Bytes queued before keep the held ones from going to the socket at
    // once; they are written together now.
    bool queuedBefore = m_channel->unsentBytes() > 0;
    m_channel->sendGather(m_held.data(), m_held.count());
    m_held.clear();
    if (queuedBefore) {
        m_channel->onEvent(qk::net::ISocketEventHandler::EVENT_WRITE);
    }
}

void TcpForwardChannel::flushToLocal() {
    m_flushAsked = false;
    if (m_channel == nullptr) {
        return;
    }
    if (!m_held.isEmpty()) {
        // The gathered write takes what the socket takes; a rest waits for
        // the socket to be writable again.
        _writeHeld();
    } else if (m_channel->isOpen()) {
        m_channel->onEvent(qk::net::ISocketEventHandler::EVENT_WRITE);
    }
}

void TcpForwardChannel::addSendCredit(int length) {
    if (m_state == STATE_CONNECTING) {
        _addCredit(&m_pendingCredit, length);
    } else if (m_state == STATE_CONNECTED) {
        _grantRead(length);
    }
}

void TcpForwardChannel::_grantRead(int length) {
    if (m_heldCredit > 0 || m_socketLogic->isCongested()) {
        _hold(length);
        return;
    }
    m_channel->addRecvLength(length);
}

void TcpForwardChannel::_hold(int length) {
    bool wasHolding = m_heldCredit > 0;
    if (_addCredit(&m_heldCredit, length) && !wasHolding && m_heldCredit > 0 && onCreditHeld) {
        onCreditHeld(m_cid);
    }
}

void TcpForwardChannel::_holdUnspentCredit() {
    // Credit granted before the tunnel fell behind would otherwise go on being
    // read into the queue: whatever the server granted would end up in memory.
    // Taking it back stops this channel's reads at once, and the read step
    // that called the hook ends.
    int unspent = m_channel->recvLength();
    if (unspent <= 0) {
        return;
    }
    m_channel->clearRecvLength();
    if (m_heldCredit > INT_MAX - unspent) {
        // Past what an int holds the server granted more than it can ever use.
        unspent = INT_MAX - m_heldCredit;
    }
    _hold(unspent);
}

void TcpForwardChannel::releaseHeldCredit() {
    if (m_heldCredit <= 0 || m_socketLogic->isCongested()) {
        return;
    }
    int held = m_heldCredit;
    m_heldCredit = 0;
    if (m_state == STATE_CONNECTED && m_channel != nullptr) {
        m_channel->addRecvLength(held);
    }
}

void TcpForwardChannel::shutdown() {
    if (m_state == STATE_CONNECTING) {
        m_connector.abort();
    } else if (m_state == STATE_CONNECTED) {
        QK_ASSERT(m_channel);
        _writeHeld();
        m_channel->closeAfterSend();
        m_state = STATE_CLOSED;
    }
}

void TcpForwardChannel::disconnect() {
    if (m_state == STATE_CONNECTING) {
        m_connector.abort();
    } else if (m_state == STATE_CONNECTED) {
        QK_ASSERT(m_channel);
        m_held.clear();
        m_channel->abort();
        m_state = STATE_CLOSED;
    }
}

} // namespace webtask
