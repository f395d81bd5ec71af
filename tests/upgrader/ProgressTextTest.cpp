/*
 * Checks the strings and percentages that ProgressText makes from raw counts, mostly as tables of
 * input and expected result. Negative input stands for an unknown value and has its own text, such
 * as "--" for a speed or "--:--" for a duration.
 */
#include "upgrader/ProgressText.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

namespace {

using qk::test::toUtf8;
using qk::upgrader::ProgressText;

TEST(ProgressTextTest, Sizes) {
    struct Case {
        long long bytes;
        const char* text;
    };
    // The unit is chosen before rounding: 1048575 is one byte short of a megabyte, so it stays in
    // KB and reads "1024.0 KB". TB is the largest unit, hence 5120.00 TB, and a negative size
    // counts as 0 B.
    const std::vector<Case> cases = {
        {-5, "0 B"},
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {12897485, "12.3 MB"},
        {1288490189, "1.20 GB"},
        {5LL << 40, "5.00 TB"},
        {5LL << 50, "5120.00 TB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUtf8(ProgressText::size(c.bytes)), c.text) << c.bytes;
    }
}

TEST(ProgressTextTest, SpeedsAndDurations) {
    EXPECT_EQ(toUtf8(ProgressText::speed(0)), "--");
    EXPECT_EQ(toUtf8(ProgressText::speed(-1)), "--");
    EXPECT_EQ(toUtf8(ProgressText::speed(512)), "512 B/s");
    EXPECT_EQ(toUtf8(ProgressText::speed(1258291.2)), "1.2 MB/s");
    struct Case {
        long long seconds;
        const char* text;
    };
    // Hours appear from 3600 seconds on and are not padded: 3723 = 3600 + 2 * 60 + 3 gives
    // "1:02:03".
    const std::vector<Case> cases = {
        {-1, "--:--"},   {0, "00:00"},      {27, "00:27"},     {60, "01:00"},
        {3599, "59:59"}, {3600, "1:00:00"}, {3723, "1:02:03"}, {360000, "100:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUtf8(ProgressText::duration(c.seconds)), c.text) << c.seconds;
    }
}

TEST(ProgressTextTest, AmountsAndTheOverallLine) {
    EXPECT_EQ(toUtf8(ProgressText::amount(1536, -1)), "1.5 KB");
    EXPECT_EQ(toUtf8(ProgressText::amount(1536, 3072)), "1.5 KB / 3.0 KB");
    EXPECT_EQ(toUtf8(ProgressText::overall(1048576, 2097152, 524288, 2)),
              "1.0 MB / 2.0 MB    512.0 KB/s    剩余时间 00:02");
    EXPECT_EQ(toUtf8(ProgressText::overall(10, -1, 0, -1)), "10 B    --    剩余时间 --:--");
}

TEST(ProgressTextTest, Percentages) {
    struct Case {
        long long received;
        long long total;
        int percent;
    };
    // An unknown total gives 0, while a total of 0 gives 100 because nothing is left to fetch. The
    // last row needs 64-bit arithmetic.
    const std::vector<Case> cases = {
        {0, -1, 0}, {500, -1, 0},  {0, 0, 100},     {0, 10, 0},
        {1, 3, 33}, {99, 100, 99}, {100, 100, 100}, {3LL << 40, 4LL << 40, 75},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressText::percent(c.received, c.total), c.percent) << c.received << "/" << c.total;
    }
}

} // namespace
