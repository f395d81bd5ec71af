#include "util/dist/TaskPool.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

using qk::util::TaskPool;
using namespace std::chrono_literals;

TEST(TaskPoolTest, TasksRunAtTheSameTimeAndCompletionsRunOnPoll) {
    TaskPool pool(10);
    std::atomic<int> started{0};
    std::vector<int> results; // touched only by completions, on this thread
    for (int i = 0; i < 3; ++i) {
        pool.submit([&started, &results, i](TaskPool::Completion& completion) {
            ++started;
            // Each task waits for all three: only concurrent tasks get past.
            const auto end = std::chrono::steady_clock::now() + 30s;
            while (started < 3 && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(1ms);
            }
            const int value = started == 3 ? i : -1;
            completion = [&results, value] { results.push_back(value); };
        });
    }
    EXPECT_EQ(pool.pending, 3);
    ASSERT_TRUE(qk::test::waitFor([&] {
        pool.poll();
        return pool.pending == 0;
    }));
    ASSERT_EQ(results.size(), 3u);
    for (int value : results) {
        EXPECT_GE(value, 0);
    }
}

TEST(TaskPoolTest, EmptyCompletionStillLowersPending) {
    TaskPool pool(2);
    std::atomic<int> ran{0};
    pool.submit([&ran](TaskPool::Completion&) { ++ran; });
    // An empty task must not be counted, or pending could never get back to 0.
    pool.submit(TaskPool::Task()); // ignored
    EXPECT_EQ(pool.pending, 1);
    ASSERT_TRUE(qk::test::waitFor([&] {
        pool.poll();
        return pool.pending == 0;
    }));
    EXPECT_EQ(ran, 1);
}

TEST(TaskPoolTest, PollWithNothingFinishedReturnsAtOnce) {
    TaskPool pool(1);
    std::atomic<bool> release{false};
    pool.submit([&release](TaskPool::Completion&) {
        while (!release) {
            std::this_thread::sleep_for(1ms);
        }
    });
    // The task is still blocked on release here, so a poll() that waited for it would never
    // return.
    pool.poll();
    EXPECT_EQ(pool.pending, 1);
    release = true;
    ASSERT_TRUE(qk::test::waitFor([&] {
        pool.poll();
        return pool.pending == 0;
    }));
}

TEST(TaskPoolTest, CompletionsRunInFinishingOrder) {
    // With a single worker the tasks finish in the order they were submitted, which makes the
    // expected order 0 to 4 certain.
    TaskPool pool(1);
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) {
        pool.submit([&order, i](TaskPool::Completion& completion) {
            completion = [&order, i] { order.push_back(i); };
        });
    }
    ASSERT_TRUE(qk::test::waitFor([&] {
        pool.poll();
        return pool.pending == 0;
    }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(TaskPoolTest, ClearDropsQueuedTasksAndTheWorkersCarryOn) {
    TaskPool pool(1);
    std::atomic<bool> running{false};
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    pool.submit([&](TaskPool::Completion&) {
        running = true;
        while (!release) {
            std::this_thread::sleep_for(1ms);
        }
        ++ran;
    });
    // The worker must be inside the first task before more are queued; otherwise clear() could
    // drop that one too and pending would be 0.
    ASSERT_TRUE(qk::test::waitFor([&] { return running.load(); }));
    for (int i = 0; i < 3; ++i) {
        pool.submit([&ran](TaskPool::Completion&) { ++ran; });
    }
    EXPECT_EQ(pool.pending, 4);
    pool.clear();
    // One running and three queued tasks made 4; the running one cannot be dropped and stays
    // counted until a poll() after its end.
    EXPECT_EQ(pool.pending, 1);
    release = true;
    ASSERT_TRUE(qk::test::waitFor([&] {
        pool.poll();
        return pool.pending == 0;
    }));
    // The worker does not wake on an emptied queue: it takes new work as usual.
    pool.submit([&ran](TaskPool::Completion&) { ran += 10; });
    ASSERT_TRUE(qk::test::waitFor([&] {
        pool.poll();
        return pool.pending == 0;
    }));
    // The blocked task adds 1 and the late one 10; a dropped task that ran after all would push
    // the sum above 11.
    EXPECT_EQ(ran, 11);
}

TEST(TaskPoolTest, DestroyingRunsNoQueuedTaskNorCompletion) {
    std::atomic<bool> running{false};
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    std::atomic<int> completed{0};
    auto pool = std::make_unique<TaskPool>(1);
    pool->submit([&](TaskPool::Completion& completion) {
        running = true;
        while (!release) {
            std::this_thread::sleep_for(1ms);
        }
        ++ran;
        completion = [&completed] { ++completed; };
    });
    ASSERT_TRUE(qk::test::waitFor([&] { return running.load(); }));
    // Held by the queued tasks only: gone once the pool has dropped them.
    auto queued = std::make_shared<int>(0);
    for (int i = 0; i < 5; ++i) {
        pool->submit([&, queued](TaskPool::Completion& completion) {
            ++ran;
            completion = [&completed] { ++completed; };
        });
    }
    // The running task ends only once the destruction has begun: the queued
    // tasks are dropped then (or a hang's time has passed).
    std::thread releaser([&release, held = std::weak_ptr<int>(queued)] {
        qk::test::waitFor([&] { return held.expired(); });
        release = true;
    });
    queued.reset();
    pool.reset(); // waits for the running task
    releaser.join();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(completed, 0);
}

TEST(TaskPoolTest, IdlePoolIsDestroyedPromptly) {
    // A size of 0 is part of the contract too: such a pool can be created and destroyed like the
    // others.
    for (int threads : {0, 1, 10}) {
        TaskPool pool(threads);
        EXPECT_EQ(pool.pending, 0);
    }
}

} // namespace
