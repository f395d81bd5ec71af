/*
 * Turns a host name or a "host:port" text into an address for the connectors, with address 0
 * standing for failure.
 */
#include "webtask/forward/HostResolution.h"

#include "core/Array.h"
#include "core/Random.h"

namespace webtask {

using qk::core::String;
using qk::net::IpAddress;

IpAddress resolveHost(const String& host) {
    if (IpAddress::isValid(host)) {
        return IpAddress(host);
    }
    qk::core::Array<IpAddress> addresses = IpAddress::resolve(host);
    if (addresses.isEmpty()) {
        return IpAddress(0u);
    }
    qk::core::Random random;
    return addresses[random.next(addresses.count())];
}

qk::net::SocketAddress resolveHostPort(const String& server) {
    int colon = server.indexOf(u':');
    String host = colon < 0 ? server : server.left(colon);
    // The cast keeps the low 16 bits, so a port of 65616 becomes 80.
    int port = colon < 0 ? 0 : server.substring(colon + 1, server.length()).toInt();
    return qk::net::SocketAddress(resolveHost(host), static_cast<unsigned short>(port));
}

} // namespace webtask
