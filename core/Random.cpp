#include "core/Random.h"

#include <cstdint>

#include "core/platform/ThreadRandom.h"

namespace qk::core {

namespace {

constexpr int MODULUS = 2147483647;

// high - low without signed overflow; <= 0 means an empty range.
long long spanOf(int low, int high) {
    return static_cast<long long>(high) - low;
}

} // namespace

Random::Random() {
    int r1 = platform::threadRandom();
    int r2 = platform::threadRandom();
    m_state = ((r1 % 32767) * (MODULUS / 32767) + r2) % MODULUS;
}

Random::Random(int seed) {
    // Wrapping add: a seed of INT_MIN gives -1, the one state out of range.
    m_state =
        seed < 0 ? static_cast<int>(static_cast<uint32_t>(seed) + static_cast<uint32_t>(MODULUS)) : seed;
}

int Random::next() {
    // 32-bit signed arithmetic with truncating division. The products cannot
    // overflow for states in range; wrapping arithmetic covers the one state
    // that is not (right after a seed of INT_MIN).
    int32_t s = m_state;
    int32_t t = static_cast<int32_t>(static_cast<uint32_t>(48271 * (s % 44488)) -
                                     static_cast<uint32_t>(3399 * (s / 44488)));
    int32_t r = static_cast<int32_t>(static_cast<uint32_t>(t) + 17517u);
    if (r < 0) {
        r = static_cast<int32_t>(static_cast<uint32_t>(r) + static_cast<uint32_t>(MODULUS));
    }
    m_state = r;
    return r;
}

int Random::next(int n) {
    if (n <= 0) {
        return 0;
    }
    return next() % n;
}

int Random::next(int low, int high) {
    long long span = spanOf(low, high);
    if (span <= 0) {
        return low;
    }
    return static_cast<int>(low + next() % span);
}

long long Random::nextInt64() {
    long long first = next();
    long long second = next();
    return static_cast<long long>((static_cast<uint64_t>(first) << 32) + static_cast<uint64_t>(second));
}

long long Random::nextInt64(long long n) {
    if (n <= 0) {
        return 0;
    }
    return nextInt64() % n;
}

long long Random::nextInt64(long long low, long long high) {
    if (high <= low) {
        return low;
    }
    uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
    return static_cast<long long>(static_cast<uint64_t>(low) + static_cast<uint64_t>(nextInt64()) % span);
}

double Random::nextDouble() {
    return static_cast<double>(next()) / MODULUS;
}

} // namespace qk::core
