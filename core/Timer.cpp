/*
 * Measures intervals on a millisecond clock cut to 32 bits, taking differences modulo 2^32 so that
 * a counter wrap between start and now does no harm. Public queries read the clock once and pass
 * that value to the helpers that do the arithmetic.
 */
#include "core/Timer.h"

#include <cstdint>

#include "core/platform/Clock.h"

namespace qk::core {

namespace {

int clampInterval(int ms) {
    return ms < 0 ? 0 : ms;
}

// Wrapping 32-bit arithmetic without signed overflow.
int wrapAdd(int a, int b) {
    return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int wrapSub(int a, int b) {
    return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

} // namespace

Timer::Timer() : m_start(_now()), m_interval(0) {}

Timer::Timer(int intervalMs) : m_start(_now()), m_interval(clampInterval(intervalMs)) {}

void Timer::restart() {
    m_start = _now();
}

void Timer::restart(int intervalMs) {
    m_interval = clampInterval(intervalMs);
    m_start = _now();
}

bool Timer::isTimeout() const {
    return _isTimeoutAt(_now());
}

int Timer::remaining() const {
    return _remainingAt(_now());
}

void Timer::elapse(int ms) {
    if (m_interval > 0 && ms > 0) {
        // Moving the start back makes ms more appear to have passed.
        m_start = wrapSub(m_start, ms);
    }
}

void Timer::rearm() {
    _rearmAt(_now());
}

int Timer::_now() {
    return static_cast<int>(static_cast<uint32_t>(platform::monotonicMillis()));
}

int Timer::_elapsedAt(int now) const {
    return wrapSub(now, m_start);
}

bool Timer::_isTimeoutAt(int now) const {
    int elapsed = _elapsedAt(now);
    // Past 2^31 - 1 ms, about 24.8 days, the difference turns negative and still counts as
    // expired.
    return elapsed >= m_interval || elapsed < 0;
}

int Timer::_remainingAt(int now) const {
    int elapsed = _elapsedAt(now);
    if (elapsed >= 0 && elapsed < m_interval) {
        return m_interval - elapsed;
    }
    return 0;
}

void Timer::_rearmAt(int now) {
    if (m_interval <= 0) {
        return;
    }
    uint32_t elapsed = static_cast<uint32_t>(now) - static_cast<uint32_t>(m_start);
    uint32_t interval = static_cast<uint32_t>(m_interval);
    // Advances by whole intervals to keep the rhythm: start 1000, interval 100 and now 1250 give
    // 1200, leaving 50 ms.
    m_start = wrapAdd(m_start, static_cast<int>(interval * (elapsed / interval)));
}

} // namespace qk::core
