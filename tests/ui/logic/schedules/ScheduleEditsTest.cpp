/*
 * Checks how the schedule dialog's input becomes stored records, and how a command text is
 * shortened for the table. ScheduleEdits::add writes a new record unless the name is taken, and
 * saveEdit changes command, switch and period of an existing one. Both go through a
 * ScheduleRepository on a sandbox folder, which keeps one JSON file per schedule, so the cases
 * read the record or file back to see what was really stored.
 */
#include "ui/logic/schedules/ScheduleEdits.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "webtask/model/ScheduleRepository.h"

namespace {

using qk::core::DateTime;
using qk::core::String;
using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::Schedule;

constexpr long long T0 = 1700000000;

class ScheduleEditsTest : public qk::test::SandboxTest {
protected:
    ScheduleEditsTest() : m_repository(toCoreString(m_sandbox.file("schedules"))) {}

    // A failed load is reported but does not stop the test, and a default Schedule comes back; the
    // fatal ASSERT macros cannot be used in a function that returns a value.
    Schedule stored(const char16_t* name) {
        Schedule s;
        EXPECT_TRUE(m_repository.load(String(name), &s));
        return s;
    }

    webtask::ScheduleRepository m_repository;
};

TEST_F(ScheduleEditsTest, TheCommandColumnShowsTheFirstCommandAndMarksMore) {
    // Commands are separated by "\r\n"; a lone "\n" is part of the command and adds no mark. An
    // empty first command leaves just the mark.
    const struct {
        const char* cmd;
        const char* cell;
    } cases[] = {
        {"say a", "say a"},
        {"say a\r\nsay b", "say a(多条)"},
        {"say a\r\nsay b\r\nsay c", "say a(多条)"},
        {"\r\nsay b", "(多条)"},
        {"say a\nsay b", "say a\nsay b"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toUtf8(ScheduleEdits::commandCell(toCoreString(c.cmd))), c.cell) << c.cmd;
    }
}

TEST_F(ScheduleEditsTest, ANewScheduleIsMadeNowAndNotYetRun) {
    // The braces hold command, enabled switch and period in seconds. The time passed in becomes
    // the creation time, and an execute time of 0 means not yet run.
    EXPECT_EQ(ScheduleEdits::add(&m_repository, String(u"任务-0"), {String(u"say a\r\nsay b"), true, 600},
                                 DateTime(T0)),
              ScheduleEdits::AddResult::ADDED);
    const Schedule s = stored(u"任务-0");
    EXPECT_EQ(toUtf8(s.name), "任务-0");
    EXPECT_EQ(toUtf8(s.cmd), "say a\r\nsay b");
    EXPECT_TRUE(s.is_enabled);
    EXPECT_EQ(s.cycle, 600);
    EXPECT_EQ(s.create_time.seconds(), T0);
    EXPECT_EQ(s.execute_time.seconds(), 0);
}

TEST_F(ScheduleEditsTest, AddingATakenNameChangesNoFile) {
    ASSERT_EQ(ScheduleEdits::add(&m_repository, String(u"a"), {String(u"say old"), true, 60}, DateTime(T0)),
              ScheduleEdits::AddResult::ADDED);
    // Comparing the raw bytes also covers the creation time, which a second add at T0 + 5 would
    // otherwise replace.
    const std::string before = qk::test::Sandbox::read(m_sandbox.file("schedules/a.json"));
    EXPECT_EQ(
        ScheduleEdits::add(&m_repository, String(u"a"), {String(u"say new"), false, 120}, DateTime(T0 + 5)),
        ScheduleEdits::AddResult::NAME_TAKEN);
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("schedules/a.json")), before);
}

TEST_F(ScheduleEditsTest, AnAddThatCannotBeStoredSaysSo) {
    // The store refuses a name that would leave its folder.
    EXPECT_EQ(ScheduleEdits::add(&m_repository, String(u"../x"), {String(u"say"), true, 60}, DateTime(T0)),
              ScheduleEdits::AddResult::NOT_SAVED);
}

TEST_F(ScheduleEditsTest, AnEditKeepsARunStoredWhileTheDialogWasOpen) {
    ASSERT_EQ(ScheduleEdits::add(&m_repository, String(u"a"), {String(u"say a"), true, 600}, DateTime(T0)),
              ScheduleEdits::AddResult::ADDED);
    const Schedule opened = stored(u"a");
    // The tick runs inside the dialog and stores its run.
    Schedule ran = opened;
    ran.execute_time = DateTime(T0 + 600);
    ASSERT_TRUE(m_repository.save(ran.name, ran));

    // The record handed in still has execute time 0, while the stored one has T0 + 600. Writing
    // the opened copy back would lose that run, so the times must come from the store and just the
    // three edited fields from the dialog.
    ASSERT_TRUE(ScheduleEdits::saveEdit(&m_repository, opened, {String(u"say b"), false, 1200}));
    const Schedule s = stored(u"a");
    EXPECT_EQ(toUtf8(s.cmd), "say b");
    EXPECT_FALSE(s.is_enabled);
    EXPECT_EQ(s.cycle, 1200);
    EXPECT_EQ(s.create_time.seconds(), T0);
    EXPECT_EQ(s.execute_time.seconds(), T0 + 600);
}

TEST_F(ScheduleEditsTest, AnEditOfARecordWhoseFileWentIsStillStored) {
    Schedule opened;
    opened.name = u"a";
    opened.create_time = DateTime(T0);
    opened.execute_time = DateTime(T0 + 60);
    // Nothing is stored under this name, so the opened record supplies both times.
    ASSERT_TRUE(ScheduleEdits::saveEdit(&m_repository, opened, {String(u"say b"), true, 60}));
    const Schedule s = stored(u"a");
    EXPECT_EQ(toUtf8(s.cmd), "say b");
    EXPECT_EQ(s.create_time.seconds(), T0);
    EXPECT_EQ(s.execute_time.seconds(), T0 + 60);
}

} // namespace
