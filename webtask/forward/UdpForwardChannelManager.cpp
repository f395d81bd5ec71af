#include "webtask/forward/UdpForwardChannelManager.h"

#include "core/Array.h"
#include "core/Assert.h"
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
    return (static_cast<long long>(peer.ip.value) << 16) | peer.port;
}

UdpForwardChannel* UdpForwardChannelManager::find(const qk::net::SocketAddress& peer) const {
    auto it = m_channels.find(keyOf(peer));
    return it == m_channels.end() ? nullptr : it->second;
}

UdpForwardChannel* UdpForwardChannelManager::create(long long cid, const qk::net::SocketAddress& target,
                                                    const qk::net::SocketAddress& peer) {
    long long key = keyOf(peer);
    if (m_channels.contains(key))
        return nullptr;
    UdpForwardChannel* channel =
        new UdpForwardChannel(m_selector, m_socketLogic, cid, target, peer, m_idleTimeoutMs);
    m_channels.insert(key, channel);
    return channel;
}

void UdpForwardChannelManager::remove(long long key) {
    auto it = m_channels.find(key);
    if (it == m_channels.end())
        return;
    UdpForwardChannel* channel = it->second;
    m_channels.erase(it);
    delete channel;
}

void UdpForwardChannelManager::clear() {
    Channels channels;
    channels.swap(m_channels);
    for (auto& entry : channels)
        delete entry.second;
}

void UdpForwardChannelManager::update() {
    if (!m_sweepTimer.isTimeout())
        return;
    m_sweepTimer.restart();
    qk::core::Array<long long> finished;
    for (auto& entry : m_channels)
        if (!entry.second->isAlive())
            finished.append(entry.first);
    for (long long key : finished)
        remove(key);
}

} // namespace webtask
