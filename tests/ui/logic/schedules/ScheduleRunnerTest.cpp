#include "ui/logic/schedules/ScheduleRunner.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/ui/logic/support/TestSchedule.h"
#include "webtask/model/ScheduleRepository.h"

namespace {

using qk::core::Array;
using qk::core::DateTime;
using qk::core::String;
using qk::test::testSchedule;
using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::Schedule;

// The server and the console as the runner sees them; records what reaches them.
class RecordingTarget : public ScheduleRunner::ITarget {
public:
    bool running = true;
    std::vector<std::string> events;

    bool isServerRunning() override { return running; }
    void log(const String& text) override { events.push_back("log " + toUtf8(text)); }
    void sendCommand(const String& command) override { events.push_back("cmd " + toUtf8(command)); }
};

constexpr long long T0 = 1700000000;

class ScheduleRunnerTest : public qk::test::SandboxTest {
protected:
    ScheduleRunnerTest()
        : m_repository(toCoreString(m_sandbox.file("schedules"))),
          m_runner([this] { return DateTime(m_now); }) {}

    // One tick at the given time; what it sent and logged.
    std::vector<std::string> tickAt(long long now) {
        m_now = now;
        m_target.events.clear();
        m_runner.tick(&m_schedules, &m_repository, &m_target);
        return m_target.events;
    }
    // The seconds (from T0) of the ticks in [from, to) at which something ran.
    std::vector<long long> runSeconds(long long from, long long to) {
        std::vector<long long> runs;
        for (long long t = from; t < to; ++t) {
            if (!tickAt(T0 + t).empty()) {
                runs.push_back(t);
            }
        }
        return runs;
    }

    long long m_now = T0;
    webtask::ScheduleRepository m_repository;
    ScheduleRunner m_runner;
    RecordingTarget m_target;
    Array<Schedule> m_schedules;
};

TEST_F(ScheduleRunnerTest, ARunComesOneCycleAfterCreationThenOnceEachCycle) {
    m_schedules.append(testSchedule("a", 600, T0));
    EXPECT_EQ(runSeconds(0, 2000), (std::vector<long long>{600, 1200, 1800}));
}

TEST_F(ScheduleRunnerTest, DueOnlyWhenBothCreationAndLastRunAreACycleAgo) {
    const struct {
        int cycle;
        long long created;
        long long executed;
        long long now;
        bool due;
    } cases[] = {
        {600, T0, 0, T0 + 599, false},
        {600, T0, 0, T0 + 600, true},
        {600, T0, T0 + 700, T0 + 1299, false},
        {600, T0, T0 + 700, T0 + 1300, true},
        // A cycle of 0 or below (only by editing the file) is due every tick.
        {0, T0, T0, T0, true},
        {-5, T0, T0 + 3, T0, true},
        // A start far in the future (a clock set wrong) holds the run back.
        {60, T0 + 100000, 0, T0 + 1000, false},
        // Values an edited file may hold, without overflow.
        {INT_MAX, LLONG_MAX, 0, T0, false},
        {INT_MAX, LLONG_MIN, LLONG_MIN, T0, true},
        {INT_MAX, 0, 0, T0, false},
        {INT_MIN, LLONG_MAX, LLONG_MAX, T0, false},
    };
    for (const auto& c : cases) {
        Schedule s = testSchedule("a", c.cycle, c.created);
        s.execute_time = DateTime(c.executed);
        EXPECT_EQ(ScheduleRunner::isDue(s, c.now), c.due)
            << c.cycle << " " << c.created << " " << c.executed << " " << c.now;
    }
}

TEST_F(ScheduleRunnerTest, MissedCyclesBringOneRunNotOneForEach) {
    m_schedules.append(testSchedule("a", 60, T0));
    ASSERT_EQ(tickAt(T0 + 60).size(), 2U);
    // Ten cycles later (the program was closed or the switch off): one run,
    // then the next a cycle after it.
    EXPECT_EQ(tickAt(T0 + 660).size(), 2U);
    EXPECT_TRUE(tickAt(T0 + 661).empty());
    EXPECT_TRUE(tickAt(T0 + 719).empty());
    EXPECT_EQ(tickAt(T0 + 720).size(), 2U);
}

TEST_F(ScheduleRunnerTest, ARunLogsSendsTheWholeTextInOneCallAndIsStoredAtOnce) {
    m_schedules.append(testSchedule("备份", 60, T0, "say a\r\nsay b"));
    ASSERT_TRUE(m_repository.save(m_schedules[0].name, m_schedules[0]));
    EXPECT_EQ(tickAt(T0 + 61), (std::vector<std::string>{"log 执行计划任务: 备份", "cmd say a\r\nsay b"}));
    EXPECT_EQ(m_schedules[0].execute_time.seconds(), T0 + 61);
    Schedule stored;
    ASSERT_TRUE(m_repository.load(String(u"备份"), &stored));
    EXPECT_EQ(stored, m_schedules[0]);
}

TEST_F(ScheduleRunnerTest, WhileTheServerIsStoppedADueRunIsSkippedOncePerCycleAndCountsAsDone) {
    m_schedules.append(testSchedule("a", 600, T0));
    m_target.running = false;
    std::vector<std::string> seen;
    for (long long t = 0; t < 1300; ++t) {
        for (const std::string& e : tickAt(T0 + t)) {
            seen.push_back(std::to_string(t) + " " + e);
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"600 log 未启动，计划任务被跳过: a",
                                              "1200 log 未启动，计划任务被跳过: a"}));
    Schedule stored;
    ASSERT_TRUE(m_repository.load(String(u"a"), &stored));
    EXPECT_EQ(stored.execute_time.seconds(), T0 + 1200);
    // The server back: the next run a cycle after the skipped one.
    m_target.running = true;
    EXPECT_TRUE(tickAt(T0 + 1799).empty());
    EXPECT_EQ(tickAt(T0 + 1800), (std::vector<std::string>{"log 执行计划任务: a", "cmd say hi"}));
}

TEST_F(ScheduleRunnerTest, SchedulesDueInOneSecondAllRunInListOrderAndDisabledOnesNever) {
    m_schedules.append(testSchedule("b", 60, T0, "say b"));
    m_schedules.append(testSchedule("off", 60, T0, "say off"));
    m_schedules[1].is_enabled = false;
    m_schedules.append(testSchedule("a", 30, T0, "say a"));
    EXPECT_EQ(tickAt(T0 + 60), (std::vector<std::string>{"log 执行计划任务: b", "cmd say b",
                                                         "log 执行计划任务: a", "cmd say a"}));
    EXPECT_FALSE(m_repository.exists(String(u"off")));
    EXPECT_EQ(m_schedules[1].execute_time.seconds(), 0);
}

TEST_F(ScheduleRunnerTest, TheClockIsReadForEachSchedule) {
    // A clock that moves on while the tick runs: the second schedule's run
    // is stamped with the time at which it was tested.
    long long reads = 0;
    const ScheduleRunner runner([&reads] { return DateTime(T0 + 100 + reads++); });
    m_schedules.append(testSchedule("a", 60, T0));
    m_schedules.append(testSchedule("b", 60, T0));
    EXPECT_EQ(runner.tick(&m_schedules, &m_repository, &m_target), 2);
    EXPECT_EQ(m_schedules[0].execute_time.seconds(), T0 + 100);
    EXPECT_EQ(m_schedules[1].execute_time.seconds(), T0 + 101);
}

} // namespace
