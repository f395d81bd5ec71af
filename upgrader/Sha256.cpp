#include "upgrader/Sha256.h"

#include <algorithm>
#include <cstring>

#include "core/Hex.h"
#include "core/io/RandomAccessFile.h"

namespace qk::upgrader {

namespace {

constexpr std::uint32_t ROUND_CONSTANTS[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::uint32_t INITIAL_STATE[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// Bytes read from a file at a time: large enough that the system calls do
// not dominate, small enough to stay in the cache.
constexpr int FILE_PIECE = 256 * 1024;

constexpr std::uint32_t rotateRight(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

} // namespace

Sha256::Sha256() {
    _reset();
}

void Sha256::_reset() {
    std::memcpy(m_state, INITIAL_STATE, sizeof m_state);
    m_used = 0;
    m_length = 0;
}

void Sha256::update(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    m_length += length;
    if (m_used > 0) {
        const std::size_t take = std::min(length, sizeof m_block - m_used);
        std::memcpy(m_block + m_used, bytes, take);
        m_used += take;
        bytes += take;
        length -= take;
        if (m_used < sizeof m_block) {
            return;
        }
        _compress(m_block);
        m_used = 0;
    }
    while (length >= sizeof m_block) {
        _compress(bytes);
        bytes += sizeof m_block;
        length -= sizeof m_block;
    }
    if (length > 0) {
        std::memcpy(m_block, bytes, length);
        m_used = length;
    }
}

void Sha256::update(const core::Binary& data) {
    update(data.data(), static_cast<std::size_t>(data.length()));
}

core::Binary Sha256::finish() {
    const std::uint64_t bits = m_length * 8;
    std::uint8_t padding[72] = {0x80};
    // Pad to 56 bytes past a block boundary, then the length in 8 bytes.
    const std::size_t padLength = (m_used < 56 ? 56 : 120) - m_used;
    for (int i = 0; i < 8; ++i) {
        padding[padLength + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    }
    update(padding, padLength + 8);
    std::uint8_t digest[DIGEST_BYTES];
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 4; ++j) {
            digest[4 * i + j] = static_cast<std::uint8_t>(m_state[i] >> (24 - 8 * j));
        }
    }
    _reset();
    return core::Binary(digest, DIGEST_BYTES);
}

void Sha256::_compress(const std::uint8_t* block) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        w[i] = (std::uint32_t(block[4 * i]) << 24) | (std::uint32_t(block[4 * i + 1]) << 16) |
               (std::uint32_t(block[4 * i + 2]) << 8) | std::uint32_t(block[4 * i + 3]);
    }
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    std::uint32_t e = m_state[4], f = m_state[5], g = m_state[6], h = m_state[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        const std::uint32_t choice = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + choice + ROUND_CONSTANTS[i] + w[i];
        const std::uint32_t s0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + majority;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
    m_state[5] += f;
    m_state[6] += g;
    m_state[7] += h;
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
