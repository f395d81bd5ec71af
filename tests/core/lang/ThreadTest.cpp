/*
 * Drives a restartable thread object through its states RUNNING, STOPPING and STOPPED. Most tests
 * hold the task in a loop on an atomic flag, so that the state can be checked while the task
 * surely still runs, then set the flag and join. A join with -1 waits for the end, while one with
 * a limit may return early and leave the state at STOPPING. The closing death tests let exceptions
 * escape from a task and match the report that a handler prints to stderr.
 */
#include "core/lang/Thread.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "core/Assert.h"
#include "core/Binary.h"
#include "core/Exception.h"
#include "core/String.h"
#include "core/System.h"
#include "tests/support/TestSupport.h"

namespace qk::core {
namespace {

using State = Thread::State;
using Clock = std::chrono::steady_clock;

TEST(ThreadTest, StartHandshakeReturnsWithTheTaskRunning) {
    Thread thread;
    std::atomic<bool> release{false};
    std::atomic<int> seenInside{-1};
    ASSERT_TRUE(thread.start([&] {
        // The state as the task itself sees it; -1 means the task has not stored it yet.
        seenInside = static_cast<int>(thread.state());
        while (!release.load()) {
            std::this_thread::yield();
        }
    }));
    // Checked without polling: start must not return before the state is RUNNING, and the task
    // cannot end while release is false.
    EXPECT_EQ(thread.state(), State::RUNNING);
    ASSERT_TRUE(test::waitFor([&] { return seenInside.load() != -1; }));
    EXPECT_EQ(seenInside.load(), static_cast<int>(State::RUNNING));
    release = true;
    thread.join(-1);
    EXPECT_EQ(thread.state(), State::STOPPED);
}

TEST(ThreadTest, StartingARunningThreadIsRefused) {
    Thread thread;
    std::atomic<bool> release{false};
    std::atomic<int> secondRuns{0};
    ASSERT_TRUE(thread.start([&] {
        while (!release.load()) {
            std::this_thread::yield();
        }
    }));
    // The count shows what became of the refused task: one owner is this local, the other the copy
    // captured in second. A further copy kept by the thread would make it 3.
    auto shared = std::make_shared<int>(7);
    std::function<void()> second = [&secondRuns, shared] { ++secondRuns; };
    EXPECT_FALSE(thread.start(second));
    EXPECT_TRUE(static_cast<bool>(second));
    EXPECT_EQ(shared.use_count(), 2); // the refused task was not taken
    EXPECT_EQ(thread.state(), State::RUNNING);
    release = true;
    thread.join(-1);
    EXPECT_EQ(secondRuns.load(), 0);
}

TEST(ThreadTest, JoinWithTimeoutMarksStoppingAndReturns) {
    Thread thread;
    std::atomic<bool> release{false};
    ASSERT_TRUE(thread.start([&] {
        while (!release.load()) {
            Thread::sleep(1);
        }
    }));
    auto before = Clock::now();
    thread.join(0);
    // The task never ends by itself: a join that waited would not return.
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(10));
    EXPECT_EQ(thread.state(), State::STOPPING);
    thread.join(10);
    EXPECT_EQ(thread.state(), State::STOPPING); // the task goes on
    // The flag must be set before the endless join, or the task would loop on and the join never
    // return.
    release = true;
    thread.join(-1);
    EXPECT_EQ(thread.state(), State::STOPPED);
}

TEST(ThreadTest, LoopingTaskEndsOnJoin) {
    Thread thread;
    std::atomic<long long> rounds{0};
    ASSERT_TRUE(thread.start([&] {
        // The state doubles as the stop request: join moves it away from RUNNING, and the loop
        // ends at its next check.
        while (thread.state() == State::RUNNING) {
            ++rounds;
            Thread::sleep(1);
        }
    }));
    ASSERT_TRUE(test::waitFor([&] { return rounds.load() > 3; }));
    thread.join(test::HANG_MS);
    EXPECT_EQ(thread.state(), State::STOPPED);
}

TEST(ThreadTest, TaskThatEndsByItselfGoesStraightToStopped) {
    Thread thread;
    std::atomic<bool> ran{false};
    ASSERT_TRUE(thread.start([&] { ran = true; }));
    // Polling instead of joining shows that the task's own end sets STOPPED, with no join to bring
    // it about.
    ASSERT_TRUE(test::waitFor([&] { return thread.state() == State::STOPPED; }));
    EXPECT_TRUE(ran.load());
    thread.join(-1); // returns at once
    // A stopped thread object may be started again; leftover counts are drained.
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> value{0};
        ASSERT_TRUE(thread.start([&] { value = round + 1; }));
        // The task writes to this round's local value by reference, so it must be over before the
        // round ends.
        thread.join(-1);
        EXPECT_EQ(thread.state(), State::STOPPED);
        EXPECT_EQ(value.load(), round + 1);
    }
}

TEST(ThreadTest, NeverStartedJoinsAndDiesAtOnce) {
    auto before = Clock::now();
    {
        Thread thread;
        thread.join(-1);
        thread.join(0);
        EXPECT_EQ(thread.state(), State::STOPPED);
    }
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(10));
}

TEST(ThreadTest, DestructorWaitsForTheTask) {
    std::atomic<bool> finished{false};
    {
        // The inner scope runs the destructor before the check below. Had it not waited, the task
        // would still be asleep and finished still false.
        Thread thread;
        ASSERT_TRUE(thread.start([&] {
            Thread::sleep(30);
            finished = true;
        }));
    }
    EXPECT_TRUE(finished.load());
}

TEST(ThreadTest, ManyThreadsAtOnce) {
    constexpr int THREADS = 16;
    std::atomic<int> sum{0};
    {
        Thread threads[THREADS];
        for (int i = 0; i < THREADS; ++i) {
            // i is captured by value because the loop changes it while earlier tasks may still be
            // running. The values 0 to 15 add up to 120.
            ASSERT_TRUE(threads[i].start([&sum, i] { sum += i; }));
        }
        for (auto& t : threads) {
            t.join(-1);
        }
    }
    EXPECT_EQ(sum.load(), THREADS * (THREADS - 1) / 2);
}

TEST(ThreadTest, SleepDurations) {
    auto before = Clock::now();
    Thread::sleep(-5);
    Thread::sleep(0);
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(10));
    before = Clock::now();
    Thread::sleep(20);
    EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(20));
}

// The report of an escaped exception, written where the death test reads it.
void stderrHandler(const String& report, const String& file, int line) {
    Binary r = report.toBinary();
    Binary f = file.toBinary();
    Binary self = System::applicationPath().toBinary();
    // The executable's path differs between machines, so it is reduced to a 1 or 0 that a fixed
    // pattern can match.
    std::fprintf(stderr, "REPORT<%s> LINE<%d> FILE_IS_EXE<%d>\n", r.data(), line, f == self ? 1 : 0);
    std::fflush(stderr);
}

// Runs in the death test's child process. The escaped exception has to end the process during the
// join; if the join returns instead, exit code 0 differs from the expected 255 and the test fails.
void runEscaping(std::function<void()> task) {
    Assert::setHandler(&stderrHandler, nullptr);
    Thread thread;
    thread.start(std::move(task));
    thread.join(-1);
    std::fprintf(stderr, "NOT REACHED\n");
    std::_Exit(0);
}

using ThreadDeathTest = ::testing::Test;

TEST(ThreadDeathTest, EscapedExceptionEndsTheProcessWithAReport) {
    // The expected text is a regular expression, hence the escaped brackets and dots; [^]]*
    // accepts whatever stands before the closing bracket.
    EXPECT_EXIT(
        runEscaping([] { throw OutOfRangeException(5, 3); }), ::testing::ExitedWithCode(255),
        "REPORT<线程未捕获异常: \\[QK Exception: [^]]*\\] OutOfRangeException\\. Index 5 out of range "
        "\\[0, 3\\)> LINE<-1> FILE_IS_EXE<1>");
    EXPECT_EXIT(runEscaping([] { throw 42; }), ::testing::ExitedWithCode(255),
                "REPORT<线程未捕获异常: 42> LINE<-1>");
    EXPECT_EXIT(runEscaping([] { throw -7; }), ::testing::ExitedWithCode(255), "REPORT<线程未捕获异常: -7>");
    EXPECT_EXIT(runEscaping([] { throw "坏了 bad"; }), ::testing::ExitedWithCode(255),
                "REPORT<线程未捕获异常: 坏了 bad>");
    // A double gets the general text, unlike the int and the string literal above, whose values
    // are shown.
    EXPECT_EXIT(runEscaping([] { throw 1.5; }), ::testing::ExitedWithCode(255),
                "REPORT<线程未捕获异常: 未知异常>");
    // Calling an empty std::function throws std::bad_function_call, which ends in the same general
    // text.
    EXPECT_EXIT(runEscaping(std::function<void()>()), ::testing::ExitedWithCode(255),
                "REPORT<线程未捕获异常: 未知异常>");
}

} // namespace
} // namespace qk::core
