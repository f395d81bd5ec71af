#include "webtask/forward/TcpForwardChannelManager.h"

#include "core/Assert.h"
#include "webtask/forward/ITcpSocketLogic.h"
#include "webtask/forward/RelayChannelTable.h"
#include "webtask/forward/TcpForwardChannel.h"
#include "webtask/forward/TcpTunnelChannel.h"

namespace webtask {

TcpForwardChannelManager::TcpForwardChannelManager(qk::net::SocketEventSelector* selector,
                                                   ITcpSocketLogic* socketLogic,
                                                   const ForwardTimings& timings)
    : m_selector(selector), m_socketLogic(socketLogic), m_sweepTimer(timings.sweepMs), m_timings(timings) {
    QK_ASSERT(m_selector);
    QK_ASSERT(m_socketLogic);
}

TcpForwardChannelManager::~TcpForwardChannelManager() {
    clear();
}

TcpForwardChannel* TcpForwardChannelManager::create(long long cid, const qk::net::SocketAddress& target,
                                                    const qk::net::SocketAddress& peer) {
    // Checked before construction, because constructing a channel already starts its connect.
    if (m_channels.contains(cid)) {
        return nullptr;
    }
    // A connect that fails at once has already reported; the sweep collects
    // the closed channel like any other.
    auto channel = std::make_unique<TcpForwardChannel>(m_selector, m_socketLogic, cid, target, peer,
                                                       m_timings.connectTimeoutMs, m_timings.relayIdleMs);
    // Both callbacks capture this, so the channels must not outlive the manager; the destructor
    // clears the table first.
    channel->onCreditHeld = [this](long long heldCid) { m_heldCids.append(heldCid); };
    channel->onQueued = [this](long long queuedCid) { m_queuedCids.append(queuedCid); };
    TcpForwardChannel* created = channel.get();
    m_channels.insert(cid, std::move(channel));
    return created;
}

TcpForwardChannel* TcpForwardChannelManager::find(long long cid) const {
    auto it = m_channels.find(cid);
    return it == m_channels.end() ? nullptr : it->second.get();
}

void TcpForwardChannelManager::remove(long long cid) {
    RelayChannelTable::remove(m_channels, cid);
}

void TcpForwardChannelManager::clear() {
    // The table goes first, so a cid appended while channels are being deleted is dropped with the
    // lists.
    RelayChannelTable::clear(m_channels);
    m_heldCids.clear();
    m_queuedCids.clear();
}

void TcpForwardChannelManager::flush() {
    qk::core::Array<long long> queued;
    // Swapped out before the walk: a channel that queues again inside flushToLocal() appends to
    // the emptied member, not to the array being iterated, and waits for the next flush().
    queued.swap(m_queuedCids);
    for (long long cid : queued) {
        // The channel may have been removed since it queued; its cid is then skipped.
        if (TcpForwardChannel* channel = find(cid)) {
            channel->flushToLocal();
        }
    }
}

void TcpForwardChannelManager::serve(TcpTunnelChannel* tunnel,
                                     const std::function<void(long long)>& unknown) {
    // Each push for a channel: its cid's channel, or unknown.
    auto route = [this, unknown](long long cid, const std::function<void(TcpForwardChannel*)>& call) {
        if (TcpForwardChannel* channel = find(cid)) {
            call(channel);
        } else if (unknown) {
            unknown(cid);
        }
    };
    tunnel->onChannelSend = [route](long long cid, const qk::core::Binary& data) {
        route(cid, [&data](TcpForwardChannel* channel) { channel->sendToLocal(data); });
    };
    // Written from where the tunnel read them, once the read's pushes are all
    // dispatched.
    tunnel->onChannelSendData = [route](long long cid, const char* data, int length) {
        route(cid, [data, length](TcpForwardChannel* channel) { channel->sendToLocalHeld(data, length); });
    };
    tunnel->onChannelRecv = [route](long long cid, int length) {
        route(cid, [length](TcpForwardChannel* channel) { channel->addSendCredit(length); });
    };
    tunnel->onChannelShutdown = [route](long long cid) {
        route(cid, [](TcpForwardChannel* channel) { channel->shutdown(); });
    };
    tunnel->onChannelDisconnect = [route](long long cid) {
        route(cid, [](TcpForwardChannel* channel) { channel->disconnect(); });
    };
    tunnel->onPushesRead = [this] { flush(); };
}

void TcpForwardChannelManager::update() {
    // While the tunnel stays congested the list is left untouched, and the next update() tries
    // again.
    if (!m_heldCids.isEmpty() && !m_socketLogic->isCongested()) {
        qk::core::Array<long long> held;
        held.swap(m_heldCids);
        for (long long cid : held) {
            TcpForwardChannel* channel = find(cid);
            if (channel != nullptr) {
                channel->releaseHeldCredit();
            }
        }
    }
    _sweep();
}

void TcpForwardChannelManager::_sweep() {
    if (!m_sweepTimer.isTimeout()) {
        return;
    }
    m_sweepTimer.restart();
    RelayChannelTable::sweep(m_channels);
}

} // namespace webtask
