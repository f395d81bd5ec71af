/*
 * Feeds SpeedMeter made-up pairs of time in milliseconds and byte count, so no test depends on a
 * real clock. A speed of 0 means not known or stalled, and secondsLeft() then answers -1.
 */
#include "upgrader/SpeedMeter.h"

#include <gtest/gtest.h>

namespace {

using qk::upgrader::SpeedMeter;

TEST(SpeedMeterTest, UnknownUntilTwoSamplesLieApart) {
    SpeedMeter meter;
    EXPECT_EQ(meter.bytesPerSecond(), 0);
    EXPECT_EQ(meter.secondsLeft(1000), -1);
    meter.add(1000, 0);
    // Only 100 ms after the first sample, which is too short a span to give a speed.
    meter.add(1100, 5000);
    EXPECT_EQ(meter.bytesPerSecond(), 0);
    // 10000 bytes in the 200 ms since the first sample make 50000 B/s.
    meter.add(1200, 10000);
    EXPECT_DOUBLE_EQ(meter.bytesPerSecond(), 50000);
    EXPECT_EQ(meter.secondsLeft(0), 0);
}

TEST(SpeedMeterTest, MeasuresOverTheLastWindow) {
    SpeedMeter meter;
    // 1000 B/s for ten seconds, then 4000 B/s.
    long long bytes = 0;
    for (long long t = 0; t <= 10000; t += 200) {
        meter.add(t, bytes);
        bytes += 200;
    }
    EXPECT_NEAR(meter.bytesPerSecond(), 1000, 1);
    for (long long t = 10200; t <= 20000; t += 200) {
        bytes += 800;
        meter.add(t, bytes);
    }
    EXPECT_NEAR(meter.bytesPerSecond(), 4000, 1);
    // 10000 bytes at 4000 B/s: 2.5 s, rounded up.
    EXPECT_EQ(meter.secondsLeft(10000), 3);
}

TEST(SpeedMeterTest, CountThatGoesBackStartsOver) {
    SpeedMeter meter;
    meter.add(0, 0);
    meter.add(1000, 100000);
    EXPECT_GT(meter.bytesPerSecond(), 0);
    // The count falls from 100000 to 10, as when a download starts over; the old samples are
    // dropped instead of giving a negative speed.
    meter.add(1200, 10);
    EXPECT_EQ(meter.bytesPerSecond(), 0);
}

TEST(SpeedMeterTest, StalledLineHasNoTimeLeft) {
    SpeedMeter meter;
    meter.add(0, 500);
    meter.add(5000, 500);
    EXPECT_EQ(meter.bytesPerSecond(), 0);
    EXPECT_EQ(meter.secondsLeft(100), -1);
}

} // namespace
