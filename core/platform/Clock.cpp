/*
 * Reads the monotonic clock in milliseconds and adds a process-wide shift that only grows.
 */
#include "core/platform/Clock.h"

#include <atomic>

#include <time.h>

namespace qk::core::platform {

namespace {

constinit std::atomic<long long> g_shiftMs{0};

} // namespace

long long monotonicMillis() {
    struct timespec ts;
    if (::clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
        return 0;
    }
    // Nanoseconds are cut, not rounded: 12 s and 345678901 ns give 12345, plus the shift.
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000 + clockShiftMillis();
}

void advanceClocksForTesting(long long ms) {
    if (ms > 0) {
        g_shiftMs.fetch_add(ms, std::memory_order_relaxed);
    }
}

long long clockShiftMillis() {
    return g_shiftMs.load(std::memory_order_relaxed);
}

} // namespace qk::core::platform
