#pragma once

#include <cstdint>

#include "core/Array.h"

namespace qk::core {
class String;
}

namespace qk::net {

// An IPv4 address in host byte order: a.b.c.d is a*2^24 + b*2^16 + c*2^8 + d.
// 0 means no address (a failed parse or lookup) and, when binding, any local
// address. A plain value.
class IpAddress {
public:
    static const IpAddress ANY;

    constexpr IpAddress() : value(0) {}
    constexpr IpAddress(uint32_t hostOrder) : value(hostOrder) {}
    // The short, hexadecimal and octal forms are read too; anything unreadable
    // gives 0, and all ones only when the text is the strict dotted form.
    explicit IpAddress(const core::String& text);

    // Dotted decimal without leading zeros.
    core::String toString() const;

    // Strict dotted quad: four decimal parts 0-255 without leading zeros,
    // signs or blanks.
    static bool isValid(const core::String& text);
    // Every IPv4 address of the host, shuffled so that callers trying them in
    // turn spread over the host's addresses; empty when the lookup fails.
    // Blocks for the lookup; any thread may call.
    static core::Array<IpAddress> resolve(const core::String& host);
    // The first address of resolve(), or 0.
    static IpAddress resolveOne(const core::String& host);
    // Reverse lookup; empty for 0, 255.255.255.255 and a failed lookup.
    static core::String hostName(const IpAddress& address);
    static core::String localHostName();

    uint32_t value;
};

inline bool operator==(const IpAddress& a, const IpAddress& b) {
    return a.value == b.value;
}
inline bool operator!=(const IpAddress& a, const IpAddress& b) {
    return a.value != b.value;
}

} // namespace qk::net
