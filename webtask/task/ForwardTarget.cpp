/*
 * Splits the local address text at its first colon and turns the host part into an address, which
 * may depend on the peer.
 */
#include "webtask/task/ForwardTarget.h"

#include "webtask/forward/HostResolution.h"

namespace webtask {

using qk::core::String;
using qk::net::IpAddress;

qk::net::SocketAddress parseForwardTarget(const String& localAddress, const qk::net::SocketAddress& peer) {
    int colon = localAddress.indexOf(u':');
    String host = colon < 0 ? localAddress : localAddress.left(colon);
    int port = colon < 0 ? 0 : localAddress.substring(colon + 1, localAddress.length()).toInt();
    return qk::net::SocketAddress(resolveForwardTarget(host, peer), static_cast<unsigned short>(port));
}

IpAddress resolveForwardTarget(const String& host, const qk::net::SocketAddress& peer) {
    if (peer.ip.value != 0 && host.toLower() == u"loopback") {
        // 127.a.b.c for the peer a.b.c.d.
        return IpAddress((127u << 24) | (peer.ip.value >> 8));
    }
    return resolveHost(host);
}

} // namespace webtask
