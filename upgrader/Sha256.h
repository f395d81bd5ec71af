#pragma once

#include <cstddef>
#include <memory>

#include "core/Binary.h"
#include "core/String.h"

struct crypto_hash_sha256_state;

namespace qk::upgrader {

// SHA-256 over bytes fed in pieces of any size, computed by libsodium. Used
// by one thread at a time.
class Sha256 {
public:
    static constexpr int DIGEST_BYTES = 32;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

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
    std::unique_ptr<crypto_hash_sha256_state> m_state;
};

} // namespace qk::upgrader
