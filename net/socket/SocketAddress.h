#pragma once

#include <cstdint>

#include "net/socket/IpAddress.h"

namespace qk::net {

// An IPv4 endpoint: address and port, both in host byte order. A plain value.
class SocketAddress {
public:
    // 0.0.0.0 port 0: the default local address of outgoing connections and
    // the answer of address queries that fail.
    static const SocketAddress ANY;

    constexpr SocketAddress() : ip(), port(0) {}
    constexpr SocketAddress(const IpAddress& address, uint16_t portNumber) : ip(address), port(portNumber) {}

    // "a.b.c.d:port".
    core::String toString() const;

    IpAddress ip;
    uint16_t port;
};

inline bool operator==(const SocketAddress& a, const SocketAddress& b) {
    return a.ip == b.ip && a.port == b.port;
}
inline bool operator!=(const SocketAddress& a, const SocketAddress& b) {
    return !(a == b);
}

} // namespace qk::net
