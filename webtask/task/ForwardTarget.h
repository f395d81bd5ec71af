#pragma once

#include "core/String.h"
#include "net/socket/IpAddress.h"
#include "net/socket/SocketAddress.h"

namespace webtask {

// The local target of a relayed connection from the option's local address
// ("host:port"; port 0 when there is no ":") and the remote peer.
qk::net::SocketAddress parseForwardTarget(const qk::core::String& localAddress,
                                          const qk::net::SocketAddress& peer);

// "loopback" (any case) with a known peer: "127." followed by the peer's first
// three parts, so that every peer reaches the target from its own loopback
// address. Otherwise resolveHost (a dotted address, one DNS result, or 0).
qk::net::IpAddress resolveForwardTarget(const qk::core::String& host, const qk::net::SocketAddress& peer);

} // namespace webtask
