#include "ui/logic/players/RelayedAddress.h"

using qk::core::String;

bool RelayedAddress::isLoopback(const String& address) {
    return address.left(4) == String(u"127.");
}

String RelayedAddress::peerIp(const String& address, const String& fallback,
                              const qk::core::Array<webtask::ForwardConnection>& connections) {
    String ip = fallback;
    for (int i = 0; i < connections.count(); ++i) {
        if (connections[i].localAddress.toString() == address) {
            ip = connections[i].peerAddress.ip.toString();
        }
    }
    return ip;
}
