#include "core/Timer.h"

#include <climits>

#include <gtest/gtest.h>

#include "core/platform/Clock.h"

namespace qk::core {

// Drives a timer against a chosen tick instead of the real clock.
struct TimerTestAccess {
    static Timer startedAt(int tick, int interval) {
        Timer t(interval);
        t.m_start = tick;
        return t;
    }
    static int start(const Timer& t) { return t.m_start; }
    static bool isTimeoutAt(const Timer& t, int now) { return t._isTimeoutAt(now); }
    static int remainingAt(const Timer& t, int now) { return t._remainingAt(now); }
    static void rearmAt(Timer& t, int now) { t._rearmAt(now); }
};

namespace {

using A = TimerTestAccess;

struct TimeoutCase {
    int start;
    int interval;
    int now;
    bool expired;
    int remaining;
};

TEST(TimerTest, TimeoutAndRemainingAtTicks) {
    const TimeoutCase cases[] = {
        {5000, 1000, 5000, false, 1000},
        {5000, 1000, 5999, false, 1},
        {5000, 1000, 6000, true, 0},
        {5000, 1000, 9000, true, 0},
        {5000, 1000, 4999, true, 0}, // start in the future: the tick went back
        {5000, 0, 5000, true, 0},    // interval 0 is always expired
        // Across the 32-bit wrap of the tick.
        {INT_MAX - 10, 100, INT_MIN + 20, false, 69},
        {INT_MAX - 10, 100, INT_MIN + 89, true, 0},
        {-5, 10, 4, false, 1},
        // A start more than 2^31 ms back reads as negative elapsed time.
        {0, 1000, INT_MIN, true, 0},
    };
    for (const auto& c : cases) {
        Timer t = A::startedAt(c.start, c.interval);
        SCOPED_TRACE(testing::Message()
                     << "start " << c.start << " interval " << c.interval << " now " << c.now);
        EXPECT_EQ(A::isTimeoutAt(t, c.now), c.expired);
        EXPECT_EQ(A::remainingAt(t, c.now), c.remaining);
    }
}

TEST(TimerTest, RearmKeepsThePhase) {
    Timer t = A::startedAt(5000, 1000);
    A::rearmAt(t, 7300);
    EXPECT_EQ(A::start(t), 7000);
    EXPECT_EQ(A::remainingAt(t, 7300), 700);

    // Exactly on a due time the start lands on it.
    Timer u = A::startedAt(0, 250);
    A::rearmAt(u, 1000);
    EXPECT_EQ(A::start(u), 1000);

    // Across the wrap: elapsed is taken unsigned.
    Timer w = A::startedAt(INT_MAX - 99, 100);
    A::rearmAt(w, INT_MIN + 150);
    EXPECT_EQ(A::start(w), INT_MIN + 100);

    // Interval 0 does nothing.
    Timer z = A::startedAt(42, 0);
    A::rearmAt(z, 1000);
    EXPECT_EQ(A::start(z), 42);
}

TEST(TimerTest, NegativeIntervalCountsAsZero) {
    Timer t(-5);
    EXPECT_EQ(t.interval(), 0);
    EXPECT_TRUE(t.isTimeout());
    EXPECT_EQ(t.remaining(), 0);
    t.restart(-1);
    EXPECT_EQ(t.interval(), 0);
    Timer d;
    EXPECT_EQ(d.interval(), 0);
    EXPECT_TRUE(d.isTimeout());
}

TEST(TimerTest, ElapseByRemainingExpires) {
    Timer t(60000);
    EXPECT_FALSE(t.isTimeout());
    int left = t.remaining();
    EXPECT_GT(left, 59000);
    t.elapse(left);
    EXPECT_TRUE(t.isTimeout());
    EXPECT_EQ(t.remaining(), 0);

    // elapse does nothing for a non-positive count or interval.
    Timer u(60000);
    u.elapse(-100000);
    u.elapse(0);
    EXPECT_FALSE(u.isTimeout());
    Timer z;
    int before = A::start(z);
    z.elapse(100);
    EXPECT_EQ(A::start(z), before);
}

TEST(TimerTest, RestartAndCopy) {
    Timer t(60000);
    t.elapse(60000);
    EXPECT_TRUE(t.isTimeout());
    t.restart();
    EXPECT_FALSE(t.isTimeout());
    Timer c(t);
    EXPECT_EQ(c.interval(), 60000);
    EXPECT_EQ(A::start(c), A::start(t));
    Timer d;
    d = t;
    EXPECT_EQ(A::start(d), A::start(t));
    t.restart(10);
    EXPECT_EQ(t.interval(), 10);
}

TEST(ClockTest, MonotonicMillisDoesNotGoBack) {
    long long a = platform::monotonicMillis();
    long long b = platform::monotonicMillis();
    EXPECT_GT(a, 0);
    EXPECT_GE(b, a);
}

} // namespace
} // namespace qk::core
