#include "core/platform/ThreadRandom.h"

#include <cstdint>
#include <ctime>

namespace qk::core::platform {

namespace {

struct State {
    bool seeded = false;
    uint32_t value = 0;
};

thread_local State t_state;

} // namespace

void seedThreadRandom(unsigned int seed) {
    t_state.value = seed;
    t_state.seeded = true;
}

int threadRandom() {
    if (!t_state.seeded) {
        seedThreadRandom(static_cast<unsigned int>(std::time(nullptr)));
    }
    // The classic linear congruential step with a 15-bit result window.
    t_state.value = t_state.value * 214013u + 2531011u;
    return static_cast<int>((t_state.value >> 16) & 0x7fff);
}

} // namespace qk::core::platform
