#pragma once

#include "core/String.h"
#include "net/socket/IpAddress.h"
#include "net/socket/SocketAddress.h"

namespace webtask {

// A dotted IPv4 address as it stands (no DNS query); else one of the name's
// addresses picked at random, so successive connects spread over a host's
// addresses; 0 when nothing resolves. Blocks for the lookup.
qk::net::IpAddress resolveHost(const qk::core::String& host);

// "host:port": the host through resolveHost, the decimal text after the first
// ":" as the 16-bit port (0 when absent or not a number).
qk::net::SocketAddress resolveHostPort(const qk::core::String& server);

} // namespace webtask
