#pragma once

namespace qk::core {

// Millisecond interval timer on the monotonic tick. Only the low 32 bits of the
// tick are kept and every difference is taken in 32-bit arithmetic, so a timer
// keeps working across the wrap of the counter every 2^32 ms.
// A plain value: owned and used by one thread.
class Timer {
public:
    // Interval 0: always expired. Both constructors start the timer now.
    Timer();
    // A negative interval counts as 0.
    explicit Timer(int intervalMs);

    void restart();
    void restart(int intervalMs);

    // True once the interval has passed, and also when the start lies in the
    // future or more than 2^31 ms back (a clock that went back counts as expired).
    bool isTimeout() const;
    // Milliseconds until the time-out; 0 once expired.
    int remaining() const;
    int interval() const { return m_interval; }
    // Moves the start back by ms (elapsing by remaining() expires the timer).
    void elapse(int ms);
    // After an expiry: advances the start by whole intervals up to now, so the
    // timer keeps its phase and missed periods are skipped.
    void rearm();

private:
    friend struct TimerTestAccess;

    static int _now();
    bool _isTimeoutAt(int now) const;
    int _remainingAt(int now) const;
    void _rearmAt(int now);
    // now - start as a signed 32-bit difference.
    int _elapsedAt(int now) const;

    int m_start;    // low 32 bits of the tick at the start
    int m_interval; // milliseconds, never negative
};

} // namespace qk::core
