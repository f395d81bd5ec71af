#pragma once

#include "core/Array.h"

namespace qk::upgrader {

// The download speed over the last few seconds, from samples of the bytes
// received so far, and the time the rest will take at that speed. Times are
// milliseconds of any monotonic clock. One thread at a time.
class SpeedMeter {
public:
    // Long enough to smooth the steps of piecewise downloads, short enough
    // to follow a change of the line.
    static constexpr long long WINDOW_MS = 3000;

    // The byte count at a time; counts that go back (a file started over)
    // restart the measurement.
    void add(long long atMs, long long bytes);
    // 0 until two samples lie at least 200 ms apart.
    double bytesPerSecond() const;
    // Whole seconds for the remaining bytes, rounded up; -1 when the speed
    // is not known yet or nothing moves.
    long long secondsLeft(long long remainingBytes) const;

private:
    struct Sample {
        long long atMs;
        long long bytes;
    };
    core::Array<Sample> m_samples;
};

} // namespace qk::upgrader
