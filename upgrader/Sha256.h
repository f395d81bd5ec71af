#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Binary.h"
#include "core/String.h"

namespace qk::upgrader {

// SHA-256 (FIPS 180-4) over bytes fed in pieces of any size. A plain value
// used by one thread at a time.
class Sha256 {
public:
    static constexpr int DIGEST_BYTES = 32;

    Sha256();

    void update(const void* data, std::size_t length);
    void update(const core::Binary& data);
    // The 32-byte digest of everything fed since the start or the last
    // finish; the state starts over afterwards.
    core::Binary finish();

    // Lower-case hexadecimal digest of the bytes.
    static core::String hex(const core::Binary& data);
    // Lower-case hexadecimal digest of a file, read in pieces so that its
    // size does not matter; false when it cannot be opened or read.
    static bool hexOfFile(const core::String& path, core::String* out);

private:
    void _reset();
    void _compress(const std::uint8_t* block);

    std::uint32_t m_state[8];
    std::uint8_t m_block[64];
    std::size_t m_used;
    // Bytes fed so far; the padding carries it in bits.
    std::uint64_t m_length;
};

} // namespace qk::upgrader
