/*
 * Keeps the samples of a sliding window and takes the speed from its oldest and newest one, from
 * which the remaining time follows.
 */
#include "upgrader/SpeedMeter.h"

#include <cmath>

namespace qk::upgrader {

namespace {

// Over a shorter span a single piece would give a wildly high speed.
constexpr long long MIN_SPAN_MS = 200;

} // namespace

void SpeedMeter::add(long long atMs, long long bytes) {
    if (!m_samples.isEmpty() && bytes < m_samples[m_samples.count() - 1].bytes) {
        m_samples.clear();
    }
    m_samples.append(Sample{atMs, bytes});
    // Keep one sample at or before the window's start, so the span stays
    // WINDOW_MS once that much time has passed.
    int drop = 0;
    // With samples at 0, 1000 and 4000 ms the window starts at 1000: the first is dropped, the
    // second stays as its start.
    while (drop + 1 < m_samples.count() && m_samples[drop + 1].atMs <= atMs - WINDOW_MS) {
        ++drop;
    }
    m_samples.removeRange(0, drop);
}

double SpeedMeter::bytesPerSecond() const {
    if (m_samples.count() < 2) {
        return 0;
    }
    const Sample& first = m_samples[0];
    const Sample& last = m_samples[m_samples.count() - 1];
    const long long span = last.atMs - first.atMs;
    if (span < MIN_SPAN_MS) {
        return 0;
    }
    return static_cast<double>(last.bytes - first.bytes) * 1000.0 / static_cast<double>(span);
}

long long SpeedMeter::secondsLeft(long long remainingBytes) const {
    const double speed = bytesPerSecond();
    // Tested before the speed, so a finished download gives 0 and not "unknown".
    if (remainingBytes <= 0) {
        return 0;
    }
    if (speed <= 0) {
        return -1;
    }
    return static_cast<long long>(std::ceil(static_cast<double>(remainingBytes) / speed));
}

} // namespace qk::upgrader
