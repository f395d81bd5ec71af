#pragma once

#include "core/Binary.h"
#include "core/DateTime.h"
#include "net/channel/UdpSocketChannelServer.h"
#include "net/socket/SocketAddress.h"

namespace qk::net {
class SocketEventSelector;
}

namespace webtask {

class IUdpSocketLogic;

// One remote UDP peer: a local UDP socket of its own (so the target sees one
// distinct sender per peer) that sends the peer's datagrams to the target and
// passes the target's answers to the tunnel. Datagrams from any other sender
// are dropped. Task thread only; owned by the manager.
class UdpForwardChannel {
public:
    UdpForwardChannel(qk::net::SocketEventSelector* selector, IUdpSocketLogic* socketLogic, long long cid,
                      const qk::net::SocketAddress& target, const qk::net::SocketAddress& peer,
                      int idleTimeoutMs = 900000);
    // Sends nothing: the protocol has no end message for UDP peers.
    virtual ~UdpForwardChannel();
    UdpForwardChannel(const UdpForwardChannel&) = delete;
    UdpForwardChannel& operator=(const UdpForwardChannel&) = delete;

    bool isAlive() const;
    void sendToLocal(const qk::core::Binary& datagram);

    long long cid() const { return m_cid; }
    const qk::net::SocketAddress& target() const { return m_target; }
    const qk::net::SocketAddress& local() const { return m_local; }
    const qk::net::SocketAddress& peer() const { return m_peer; }
    long long bytesToLocal() const { return m_bytesToLocal; }
    long long bytesFromLocal() const { return m_bytesFromLocal; }
    const qk::core::DateTime& createTime() const { return m_createTime; }

private:
    qk::net::UdpSocketChannelServer m_server;
    IUdpSocketLogic* m_socketLogic;
    long long m_cid;
    qk::net::SocketAddress m_target;
    qk::net::SocketAddress m_local;
    qk::net::SocketAddress m_peer;
    long long m_bytesToLocal = 0;
    long long m_bytesFromLocal = 0;
    qk::core::DateTime m_createTime;
};

} // namespace webtask
