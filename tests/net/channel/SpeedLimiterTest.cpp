#include "net/channel/SpeedLimiter.h"

#include <climits>

#include <gtest/gtest.h>

#include "core/platform/Clock.h"

namespace {

using qk::net::SpeedLimiter;

TEST(SpeedLimiterTest, UnlimitedByDefault) {
    SpeedLimiter l(1000);
    EXPECT_EQ(-1, l.rate());
    EXPECT_EQ(INT_MAX, l.available());
    // Three times 1 << 30 is 3221225472, more than an int holds.
    l.consume(1 << 30);
    l.consume(1 << 30);
    l.consume(1 << 30); // saturates instead of overflowing
    EXPECT_EQ(INT_MAX, l.available());
}

TEST(SpeedLimiterTest, BudgetPerWindowNeverNegative) {
    SpeedLimiter l(1000);
    l.setRate(1000);
    EXPECT_EQ(1000, l.available());
    l.consume(600);
    EXPECT_EQ(400, l.available());
    // 600 + 500 overshoots the budget by 100, which is reported as 0, not -100.
    l.consume(500);
    EXPECT_EQ(0, l.available());
}

TEST(SpeedLimiterTest, AWindowThatPassedGivesAFreshBudget) {
    // A window far longer than any pause of a loaded machine, passed by
    // moving the clock.
    SpeedLimiter l(10000);
    l.setRate(30); // 300 bytes per 10 s window
    EXPECT_EQ(300, l.available());
    l.consume(300);
    EXPECT_EQ(0, l.available());
    qk::core::platform::advanceClocksForTesting(10000);
    EXPECT_EQ(300, l.available());
    l.consume(100);
    EXPECT_EQ(200, l.available());
}

TEST(SpeedLimiterTest, LargeRatesDoNotOverflow) {
    SpeedLimiter l(1000);
    l.setRate(INT_MAX);
    EXPECT_EQ(INT_MAX, l.available());
    SpeedLimiter w(5000);
    // Five seconds at this rate exceed an int, so the budget is capped.
    w.setRate(INT_MAX);
    EXPECT_EQ(INT_MAX, w.available());
}

} // namespace
