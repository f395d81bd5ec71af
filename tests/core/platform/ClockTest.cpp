#include "core/platform/Clock.h"

#include <gtest/gtest.h>

#include "core/DateTime.h"
#include "core/Timer.h"
#include "core/platform/LocalTime.h"

namespace qk::core::platform {
namespace {

// The test seam moves both clocks forward together and never back.
TEST(ClockTest, AdvancingMovesTimersAndTheWallClock) {
    Timer timer(120000);
    const long long wall = currentTime();
    const long long shift = clockShiftMillis();
    EXPECT_FALSE(timer.isTimeout());
    advanceClocksForTesting(120500);
    EXPECT_EQ(clockShiftMillis(), shift + 120500);
    EXPECT_TRUE(timer.isTimeout());
    EXPECT_GE(currentTime() - wall, 120);
    // The shift and whatever a slow machine took meanwhile.
    EXPECT_LE(currentTime() - wall, 130);
    EXPECT_GE(DateTime::now().seconds() - wall, 120);
    advanceClocksForTesting(-100000);
    EXPECT_EQ(clockShiftMillis(), shift + 120500);
}

} // namespace
} // namespace qk::core::platform
