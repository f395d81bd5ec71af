#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "webtask/task/ForwardConnection.h"

// The real address of a player who came in through the tunnel. The relay
// connects to the game server from this machine, so the server logs the
// relay's local end (127.0.0.1 and an ephemeral port); the relayed
// connection with that local end knows the player's own address. Pure
// functions; any thread.
class RelayedAddress {
public:
    // The address as the login line prints it begins with "127.".
    static bool isLoopback(const qk::core::String& address);
    // The dotted IP of the peer of the last connection whose local address
    // text ("127.0.0.1:50123") equals address exactly; fallback when none does.
    static qk::core::String peerIp(const qk::core::String& address, const qk::core::String& fallback,
                                   const qk::core::Array<webtask::ForwardConnection>& connections);
};
