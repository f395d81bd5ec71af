/*
 * Keeps one relay channel per remote peer in a map keyed by the peer's address and port; a caller
 * looks the peer up with find and needs create only on a miss. The map owns the channels, so the
 * pointers handed out are borrowed and must not be kept past remove, clear or a sweep. Nothing
 * here runs the sweep by itself: update has to be called again and again.
 */
#include "webtask/forward/UdpForwardChannelManager.h"

#include "core/Array.h"
#include "core/Assert.h"
#include "webtask/forward/RelayChannelTable.h"
#include "webtask/forward/UdpForwardChannel.h"

namespace webtask {

UdpForwardChannelManager::UdpForwardChannelManager(qk::net::SocketEventSelector* selector,
                                                   IUdpSocketLogic* socketLogic,
                                                   const ForwardTimings& timings)
    : m_selector(selector), m_socketLogic(socketLogic), m_sweepTimer(timings.sweepMs),
      m_idleTimeoutMs(timings.relayIdleMs) {
    QK_ASSERT(m_selector);
    QK_ASSERT(m_socketLogic);
}

UdpForwardChannelManager::~UdpForwardChannelManager() {
    clear();
}

long long UdpForwardChannelManager::keyOf(const qk::net::SocketAddress& peer) {
    // Widened before the shift so that the upper address bits are kept. An ip.value of 1 with port
    // 80 gives 65536 + 80 = 65616.
    return (static_cast<long long>(peer.ip.value) << 16) | peer.port;
}

UdpForwardChannel* UdpForwardChannelManager::find(const qk::net::SocketAddress& peer) const {
    auto it = m_channels.find(keyOf(peer));
    return it == m_channels.end() ? nullptr : it->second.get();
}

UdpForwardChannel* UdpForwardChannelManager::create(long long cid, const qk::net::SocketAddress& target,
                                                    const qk::net::SocketAddress& peer) {
    long long key = keyOf(peer);
    // Tested before the channel is built, so a duplicate peer opens no second socket.
    if (m_channels.contains(key)) {
        return nullptr;
    }
    auto channel =
        std::make_unique<UdpForwardChannel>(m_selector, m_socketLogic, cid, target, peer, m_idleTimeoutMs);
    // Taken before the move below, which leaves channel empty.
    UdpForwardChannel* created = channel.get();
    m_channels.insert(key, std::move(channel));
    return created;
}

void UdpForwardChannelManager::remove(long long key) {
    RelayChannelTable::remove(m_channels, key);
}

void UdpForwardChannelManager::clear() {
    RelayChannelTable::clear(m_channels);
}

void UdpForwardChannelManager::update() {
    if (!m_sweepTimer.isTimeout()) {
        return;
    }
    m_sweepTimer.restart();
    RelayChannelTable::sweep(m_channels);
}

} // namespace webtask
