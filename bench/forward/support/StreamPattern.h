#pragma once

// The bytes of the benchmark's checked streams: stream `id` is the 1 MiB
// random block read cyclically from an offset of its own, so a receiver
// checks every byte with memcmp and a lost, doubled or swapped chunk shows.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bench/forward/support/LoopbackSockets.h"

namespace bench {

constexpr size_t PATTERN_BLOCK = 1 << 20;

inline const std::vector<char>& patternBlock() {
    static const std::vector<char> block = [] {
        std::vector<char> b(PATTERN_BLOCK);
        std::mt19937 rng(7);
        for (char& c : b) {
            c = static_cast<char>(rng());
        }
        return b;
    }();
    return block;
}

inline size_t streamStart(uint32_t id) {
    return (static_cast<size_t>(id) * 4099) % PATTERN_BLOCK;
}

// Sends `total` bytes of stream id from its start.
inline bool sendPattern(int fd, uint32_t id, size_t total) {
    const std::vector<char>& block = patternBlock();
    size_t off = streamStart(id);
    while (total > 0) {
        size_t n = std::min(total, std::min<size_t>(PATTERN_BLOCK - off, 256 * 1024));
        if (!sendAll(fd, block.data() + off, n)) {
            return false;
        }
        total -= n;
        off = (off + n) % PATTERN_BLOCK;
    }
    return true;
}

// Compares received bytes with the stream at *offset and moves it on.
inline bool matchesPattern(const char* p, size_t n, size_t* offset) {
    const std::vector<char>& block = patternBlock();
    bool good = true;
    while (n > 0) {
        size_t k = std::min(n, PATTERN_BLOCK - *offset);
        good = good && std::memcmp(p, block.data() + *offset, k) == 0;
        p += k;
        n -= k;
        *offset = (*offset + k) % PATTERN_BLOCK;
    }
    return good;
}

} // namespace bench
