#pragma once

// Tunnel packages written byte by byte from the wire layout, for tests that
// send what no encoder would produce (keys in any order, a key twice, bytes
// outside ASCII). Header-only.

#include <cstdint>
#include <string>

namespace qk::test {

// One package entry: DA DA 00 00, the key's bytes, 00, the value's length as
// a little-endian int32, the value.
inline std::string packageEntry(const std::string& key, const std::string& value) {
    std::string bytes("\xDA\xDA\x00\x00", 4);
    bytes += key;
    bytes += '\0';
    uint32_t n = static_cast<uint32_t>(value.size());
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>((n >> (8 * i)) & 0xFF);
    }
    return bytes + value;
}

// One length frame: the total length (the header counts itself) as a
// little-endian int32, then the payload.
inline std::string lengthFrame(const std::string& payload) {
    uint32_t total = static_cast<uint32_t>(payload.size()) + 4;
    std::string bytes;
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>((total >> (8 * i)) & 0xFF);
    }
    return bytes + payload;
}

} // namespace qk::test
