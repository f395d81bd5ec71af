#include "upgrader/Sha256.h"

#include <sodium.h>

#include "core/Hex.h"
#include "core/io/RandomAccessFile.h"

namespace qk::upgrader {

namespace {

// Bytes read from a file at a time: large enough that the system calls do
// not dominate, small enough to stay in the cache.
constexpr int FILE_PIECE = 256 * 1024;

} // namespace

Sha256::Sha256() : m_state(std::make_unique<crypto_hash_sha256_state>()) {
    // Picks the fastest code for this processor once; safe to call again and
    // from any thread. It fails only without a random source, which the hash
    // does not need, so the result does not matter here.
    [[maybe_unused]] const int started = sodium_init();
    crypto_hash_sha256_init(m_state.get());
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t length) {
    crypto_hash_sha256_update(m_state.get(), static_cast<const unsigned char*>(data), length);
}

void Sha256::update(const core::Binary& data) {
    update(data.data(), static_cast<std::size_t>(data.length()));
}

core::Binary Sha256::finish() {
    unsigned char digest[DIGEST_BYTES];
    crypto_hash_sha256_final(m_state.get(), digest);
    crypto_hash_sha256_init(m_state.get());
    return core::Binary(digest, DIGEST_BYTES);
}

core::String Sha256::hex(const core::Binary& data) {
    Sha256 sha;
    sha.update(data);
    return core::Hex::encode(sha.finish()).toLower();
}

bool Sha256::hexOfFile(const core::String& path, core::String* out) {
    if (out == nullptr) {
        return false;
    }
    core::RandomAccessFile file(path, core::RandomAccessFile::OpenMode::OPEN_EXISTING,
                                core::RandomAccessFile::Access::READ, core::RandomAccessFile::Share::READ);
    if (!file.isOpen()) {
        return false;
    }
    Sha256 sha;
    core::Binary piece;
    for (;;) {
        if (!file.read(&piece, FILE_PIECE)) {
            return false;
        }
        if (piece.isEmpty()) {
            break;
        }
        sha.update(piece);
    }
    *out = core::Hex::encode(sha.finish()).toLower();
    return true;
}

} // namespace qk::upgrader
