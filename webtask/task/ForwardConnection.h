#pragma once

#include "core/DateTime.h"
#include "core/String.h"
#include "net/socket/SocketAddress.h"

namespace webtask {

// One relayed connection as the user interface sees it (a snapshot).
struct ForwardConnection {
    // "TCP" or "UDP".
    qk::core::String protocol;
    // The resolved local forward target.
    qk::net::SocketAddress targetAddress;
    // The local end of the socket that talks to the target: the game server
    // sees the player at this address.
    qk::net::SocketAddress localAddress;
    // The remote client or peer as the server reported it.
    qk::net::SocketAddress peerAddress;
    long long bytesToLocal = 0;
    long long bytesFromLocal = 0;
    // When the relay for this connection was created.
    qk::core::DateTime startTime;
};

} // namespace webtask
