/*
 * Checks how text typed into the schedule dialog is cleaned and converted: the commands, the
 * period and the name. Periods are typed in minutes but stored in seconds, so cycleSeconds and
 * minutesText are opposite directions, and the way back drops any part of a minute.
 */
#include "ui/logic/schedules/ScheduleInput.h"

#include <climits>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

namespace {

using qk::test::toCoreString;
using qk::test::toUtf8;

TEST(ScheduleInputTest, CommandsLoseTheFirstSlashAndEndEveryLineWithCrLf) {
    // The whole text is trimmed, then its leading slashes go, with any spaces behind them. If
    // nothing but slashes was typed, one stays. Slashes and spaces on later lines are kept. Each
    // of "\n", "\r", "\r\n" and "\n\r" is one line break, so "d\n\re" has no empty line while
    // "a\n\nb" has one.
    const struct {
        const char* typed;
        const char* cmd;
    } cases[] = {
        {"/say hi\n/say bye", "say hi\r\n/say bye"},
        {"//say hi", "say hi"},
        {"// say hi", "say hi"},
        {"/", "/"},
        {"///", "/"},
        {"  ///  ", "/"},
        {"", ""},
        {" \t\r\n ", ""},
        {"  save-all  \n", "save-all"},
        {"a\r\nb\rc\nd\n\re", "a\r\nb\r\nc\r\nd\r\ne"},
        {"a\n\nb", "a\r\n\r\nb"},
        {"a\r\n\r\nb", "a\r\n\r\nb"},
        {"say 中文 /x", "say 中文 /x"},
        {"  /say a  \n  say b  ", "say a  \r\n  say b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toUtf8(ScheduleInput::commandText(toCoreString(c.typed))), c.cmd) << c.typed;
    }
}

TEST(ScheduleInputTest, APeriodIsAPositiveNumberOfMinutesHandedOverInSeconds) {
    // Leading digits count and the rest is ignored, as in "10abc". 35791394 * 60 is 2147483640,
    // just below INT_MAX (2147483647); one minute more would overflow, so the result stays at
    // INT_MAX. Refused input gives 0 seconds.
    const struct {
        const char* typed;
        bool period;
        int seconds;
    } cases[] = {
        {"10", true, 600},
        {"10abc", true, 600},
        {" 5", true, 300},
        {"+3", true, 180},
        {"1", true, 60},
        {"abc", false, 0},
        {"", false, 0},
        {"0", false, 0},
        {"-5", false, 0},
        // The largest minutes whose seconds still fit, and the first that do not.
        {"35791394", true, 35791394 * 60},
        {"35791395", true, INT_MAX},
        {"2147483647", true, INT_MAX},
        {"99999999999999", true, INT_MAX},
        {"-99999999999999", false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScheduleInput::isPeriod(toCoreString(c.typed)), c.period) << c.typed;
        EXPECT_EQ(ScheduleInput::cycleSeconds(toCoreString(c.typed)), c.seconds) << c.typed;
    }
}

TEST(ScheduleInputTest, AStoredPeriodShowsInWholeMinutes) {
    const struct {
        int seconds;
        // Division rounds down: 59 s shows as "0", which isPeriod would refuse if it were typed
        // back.
        const char* minutes;
    } cases[] = {{90, "1"}, {60, "1"}, {59, "0"}, {0, "0"}, {600, "10"}, {INT_MAX, "35791394"}};
    for (const auto& c : cases) {
        EXPECT_EQ(toUtf8(ScheduleInput::minutesText(c.seconds)), c.minutes) << c.seconds;
    }
    // Shown and accepted unchanged, a 90 s period becomes 60 s.
    EXPECT_EQ(ScheduleInput::cycleSeconds(ScheduleInput::minutesText(90)), 60);
}

TEST(ScheduleInputTest, NamesThatCannotBeAFileOfTheFolderAreRefused) {
    // Path separators, the colon and the NUL character are refused anywhere, "." and ".." just as
    // whole names, so "..." passes. The explicit length 3 keeps the NUL inside the test string
    // instead of ending it there.
    const struct {
        std::u16string name;
        bool accepted;
    } cases[] = {
        {u"任务-0", true},
        {u"备份", true},
        {u"a.b", true},
        {u"...", true},
        {u".hidden", true},
        {u"", true},
        {u"a/b", false},
        {u"../x", false},
        {u"a\\b", false},
        {u"c:x", false},
        {u".", false},
        {u"..", false},
        {std::u16string(u"a\0b", 3), false},
    };
    for (const auto& c : cases) {
        const qk::core::String name(c.name);
        EXPECT_EQ(ScheduleInput::isName(name), c.accepted) << toUtf8(name);
    }
}

} // namespace
