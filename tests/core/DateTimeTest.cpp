/*
 * Checks a time value that stores seconds since 1970 and derives its calendar fields from the
 * current time zone. The fixture sets the TZ variable for each test and restores it, since
 * expected texts depend on it. Tests cover reading fields, parsing text, changing fields, adding
 * intervals and the ends of the 64-bit range. Because the zone is applied when fields are read,
 * changing it alters the text of an existing value but not its count.
 */
#include "core/DateTime.h"

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "core/String.h"
#include "tests/support/TestText.h"

namespace qk::core {
namespace {

using qk::test::toUtf8;

// Runs a test in a chosen time zone and puts the old one back.
class DateTimeTest : public ::testing::Test {
protected:
    // The old value is copied at once, because the pointer from getenv may become invalid when
    // setenv changes the variable. The flag tells an unset variable from one set to an empty
    // string.
    void SetUp() override {
        const char* old = std::getenv("TZ");
        m_hadZone = old != nullptr;
        if (m_hadZone) {
            m_oldZone = old;
        }
        zone("CST-8"); // UTC+8, no daylight saving
    }
    // Removes the variable if it was not set before, since an empty TZ means something different
    // from none. The final tzset makes the C library take up the restored zone.
    void TearDown() override {
        if (m_hadZone) {
            setenv("TZ", m_oldZone.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // POSIX zone texts count westward, so "CST-8" is eight hours ahead of UTC and "EST5" five
    // behind. Setting the variable is not enough; tzset makes the library read it.
    static void zone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    bool m_hadZone = false;
    std::string m_oldZone;
};

// Weekdays count from Sunday as 0, so the first day of 1970, a Thursday, is 4. For "EST5" the
// local count would be -18000 and is held at 0.
TEST_F(DateTimeTest, FieldsAndTextsAreLocalStandardTime) {
    struct Case {
        const char* zone;
        long long seconds;
        const char* text;
        int dayOfWeek;
    };
    const Case cases[] = {
        {"CST-8", 0, "1970-01-01 08:00:00", 4},
        {"EST5", 0, "1970-01-01 00:00:00", 4}, // negative local value counts as 0
        {"UTC0", 951782400, "2000-02-29 00:00:00", 2},
        {"UTC0", 951782400 + 86400, "2000-03-01 00:00:00", 3},
        {"CST-8", 1457132889, "2016-03-05 07:08:09", 6},
        // Daylight saving is never applied: July in Central Europe reads UTC+1.
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1467374400, "2016-07-01 13:00:00", 5},
        // 2100 is not a leap year.
        {"UTC0", 4107499200, "2100-02-28 12:00:00", 0},
        {"UTC0", 4107499200 + 86400, "2100-03-01 12:00:00", 1},
    };
    for (const auto& c : cases) {
        zone(c.zone);
        DateTime t(c.seconds);
        EXPECT_EQ(toUtf8(t.toString()), c.text) << c.zone << " " << c.seconds;
        EXPECT_EQ(t.dayOfWeek(), c.dayOfWeek) << c.text;
    }
}

TEST_F(DateTimeTest, FieldGettersAndPartTexts) {
    DateTime t(1457132889);
    EXPECT_EQ(t.year(), 2016);
    EXPECT_EQ(t.month(), 3);
    EXPECT_EQ(t.day(), 5);
    EXPECT_EQ(t.hour(), 7);
    EXPECT_EQ(t.minute(), 8);
    EXPECT_EQ(t.second(), 9);
    EXPECT_EQ(toUtf8(t.toDateString()), "2016-03-05");
    EXPECT_EQ(toUtf8(t.toTimeString()), "07:08:09");
    // The stored count is the same in whatever zone it is read.
    EXPECT_EQ(t.seconds(), 1457132889);
    zone("UTC0");
    DateTime leap(951782400);
    EXPECT_EQ(leap.month(), 2);
    EXPECT_EQ(leap.day(), 29);
}

// Several separators are accepted, and a fraction of a second is dropped. Missing month and day
// count as 1 and missing time as 0: "2016" is local midnight on 1 January, eight hours before the
// UTC one. Text without a date gives 0.
TEST_F(DateTimeTest, ParsesTheTextForms) {
    struct Case {
        const char16_t* text;
        long long seconds;
    };
    const Case cases[] = {
        {u"2016-03-05 07:08:09", 1457132889},
        {u"2016/3/5T7:8:9", 1457132889},
        {u"2016\\03\\05_07-08-09", 1457132889},
        {u"2016-03-05\t07:08:09.123", 1457132889},
        {u"2016-03-05 07:08:09+08", 1457132889},
        {u"2016-03-05", 1457107200},
        {u"2016", 1451577600},
        {u"2016--", 1451577600},
        {u"", 0},
        {u"abc", 0},
        {u"1969-12-31 23:00:00", 0}, // before the epoch: not a time of this system
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTime(String(c.text)).seconds(), c.seconds) << toUtf8(String(c.text));
    }
}

// Each setter splits the count into local fields, replaces one and builds a new count. A value out
// of range is carried over, so the result of a series of calls can depend on their order.
TEST_F(DateTimeTest, SettersGoThroughLocalFields) {
    DateTime t(1457132889); // 2016-03-05 07:08:09 local
    t.setHour(23);
    EXPECT_EQ(toUtf8(t.toString()), "2016-03-05 23:08:09");
    t.setMinute(0);
    t.setSecond(59);
    EXPECT_EQ(toUtf8(t.toString()), "2016-03-05 23:00:59");
    t.setDay(31);
    t.setMonth(12);
    t.setYear(2020);
    EXPECT_EQ(toUtf8(t.toString()), "2020-12-31 23:00:59");
    t.setMonth(13); // carried into the next year
    EXPECT_EQ(toUtf8(t.toString()), "2021-01-31 23:00:59");
    // February 2021 has 28 days, so day 31 runs 3 days into March. The day is not cut to the end
    // of the month.
    t.addMonths(1); // 31 February becomes 3 March
    EXPECT_EQ(toUtf8(t.toString()), "2021-03-03 23:00:59");
    t.addYears(-1);
    EXPECT_EQ(toUtf8(t.toString()), "2020-03-03 23:00:59");
    t.setYear(1900); // before the epoch: rejected, gives 0
    EXPECT_EQ(t.seconds(), 0);

    DateTime d(1457132889);
    // date() goes back to local midnight and not to UTC midnight.
    EXPECT_EQ(toUtf8(d.date().toString()), "2016-03-05 00:00:00");
    // In UTC the local offset is 0. Adding 8 hours to the count restores 07:08:09, which is 25689
    // seconds into the day.
    zone("UTC0");
    EXPECT_EQ(DateTime(1457132889 + 8 * 3600).timeOfDay().seconds(), 7 * 3600 + 8 * 60 + 9);
}

TEST_F(DateTimeTest, AddersComputeInSixtyFourBits) {
    DateTime t(1000);
    // The adders change the value itself as well as returning it: 1000 becomes 1005, then 945, and
    // the two hours are added to that.
    EXPECT_EQ(t.addSeconds(5).seconds(), 1005);
    EXPECT_EQ(t.addMinutes(-1).seconds(), 945);
    EXPECT_EQ(t.addHours(2).seconds(), 945 + 7200);
    EXPECT_EQ(DateTime(0).addDays(1).seconds(), 86400);
    // 30000 days is past 2^31 seconds: no 32-bit wrap.
    EXPECT_EQ(DateTime(0).addDays(30000).seconds(), 30000LL * 86400);
    EXPECT_EQ(DateTime(0).addHours(2147483647).seconds(), 2147483647LL * 3600);
    // The smallest int is written as a subtraction because 2147483648 does not fit in an int. The
    // adders may go below 0, unlike the text parser and the year setter.
    EXPECT_EQ(DateTime(0).addSeconds(-2147483647 - 1).seconds(), -2147483648LL);
}

TEST_F(DateTimeTest, ExtremeCountsReadWithoutOverflow) {
    // A record may carry any 64-bit count; taking the zone's offset off it
    // must not overflow. Past the end the fields stay at the last second.
    const std::string last = "292277026596-12-04 15:30:07";
    for (const char* z : {"UTC0", "CST-8", "EST5"}) {
        zone(z);
        // Counts before 1970 read as the epoch, even where the zone offset would push the smallest
        // value below the 64-bit range.
        EXPECT_EQ(toUtf8(DateTime(LLONG_MIN).toString()), "1970-01-01 00:00:00") << z;
        EXPECT_EQ(DateTime(LLONG_MIN + 1).year(), 1970) << z;
    }
    zone("UTC0");
    EXPECT_EQ(toUtf8(DateTime(LLONG_MAX).toString()), last);
    zone("CST-8");
    EXPECT_EQ(toUtf8(DateTime(LLONG_MAX).toString()), last);
    // 1000 seconds before the end is still within the 28800 seconds of the zone offset, so the
    // local time would pass the limit and is held at the same last second.
    EXPECT_EQ(toUtf8(DateTime(LLONG_MAX - 1000).toString()), last);
    // The held time is 15:30:07, and the earlier one reads 23:30:07 exactly seven calendar days
    // before, so both fall on the same weekday.
    EXPECT_EQ(DateTime(LLONG_MAX).dayOfWeek(), DateTime(LLONG_MAX - 7 * 86400).dayOfWeek());
}

TEST_F(DateTimeTest, CompareAndNow) {
    DateTime a(5);
    DateTime b(7);
    EXPECT_EQ(a.compare(b), -1);
    EXPECT_EQ(b.compare(a), 1);
    EXPECT_EQ(a.compare(DateTime(5)), 0);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(a != b);
    EXPECT_EQ(DateTime().seconds(), 0);
    // The system clock is read first, so now() cannot be smaller unless the clock is set back. The
    // five seconds allow for a slow machine.
    long long before = static_cast<long long>(std::time(nullptr));
    long long now = DateTime::now().seconds();
    EXPECT_GE(now, before);
    EXPECT_LE(now, before + 5);
    DateTime copy(b);
    copy = a;
    EXPECT_EQ(copy, a);
}

} // namespace
} // namespace qk::core
