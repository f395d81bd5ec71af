#pragma once

#include "core/String.h"

namespace webtask {

// One forward to run. Two options are equal when all five texts are equal
// (exact, case-sensitive), so any change means a new task.
struct ForwardOption {
    // The tunnel server as host, ":" and port.
    qk::core::String server;
    // The forward's tunnel key: sent in the bind request; the (masked) prefix
    // of the task's log lines.
    qk::core::String key;
    // "TCP" or "UDP", exact case.
    qk::core::String protocol;
    // The local forward target as host, ":" and port; the host may be
    // "loopback" (a 127.x.y.z address made from the peer's address).
    qk::core::String localAddress;
    // A proxy URL, or empty for a direct connection.
    qk::core::String proxy;

    bool operator==(const ForwardOption& other) const {
        return server == other.server && key == other.key && protocol == other.protocol &&
               localAddress == other.localAddress && proxy == other.proxy;
    }
    bool operator!=(const ForwardOption& other) const { return !(*this == other); }
};

} // namespace webtask
