/*
 * Exercises a queue shared between threads through push and a pop that takes a wait in
 * milliseconds, where -1 waits without end. The single-threaded cases pin down failed pops and the
 * ownership of queued items. The threaded cases pass results back through atomics and join their
 * threads before the queue and the counters leave scope.
 */
#include "core/lang/AtomicQueue.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace qk::core {
namespace {

using Clock = std::chrono::steady_clock;

TEST(AtomicQueueTest, TimedPopOnAnEmptyQueueFails) {
    AtomicQueue<int> queue;
    int value = 7;
    auto start = Clock::now();
    EXPECT_FALSE(queue.pop(&value, 0));
    EXPECT_FALSE(queue.pop(&value, 30));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
    // A failed pop must leave the caller's variable as it was.
    EXPECT_EQ(value, 7);
    queue.push(5);
    EXPECT_TRUE(queue.pop(&value, 0));
    EXPECT_EQ(value, 5);
}

TEST(AtomicQueueTest, EndlessPopWaitsForAPush) {
    AtomicQueue<int> queue;
    std::atomic<int> got{0};
    std::thread consumer([&] {
        int value = 0;
        if (queue.pop(&value, -1)) {
            got = value;
        }
    });
    // Gives the consumer time to block in pop, so that the push has a waiter to wake.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(got.load(), 0);
    queue.push(42);
    EXPECT_TRUE(qk::test::waitFor([&] { return got.load() == 42; }));
    consumer.join();
}

TEST(AtomicQueueTest, ManyProducersAndConsumersLoseNothing) {
    constexpr int PRODUCERS = 4;
    constexpr int PER_PRODUCER = 2000;
    AtomicQueue<int> queue;
    std::atomic<long long> sum{0};
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < 3; ++c) {
        threads.emplace_back([&] {
            // A 0 is the stop item.
            int value = 0;
            while (queue.pop(&value, 10000) && value != 0) {
                sum += value;
                ++taken;
            }
        });
    }
    for (int p = 0; p < PRODUCERS; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 1; i <= PER_PRODUCER; ++i) {
                // Producer p sends p * 2000 + 1 to p * 2000 + 2000, so the four together cover 1
                // to 8000 once and never send the stop item.
                queue.push(p * PER_PRODUCER + i);
            }
        });
    }
    EXPECT_TRUE(qk::test::waitFor([&] { return taken.load() == PRODUCERS * PER_PRODUCER; },
                                  std::chrono::seconds(20)));
    // One stop item per consumer, since a consumer leaves at the first 0 it takes.
    for (int c = 0; c < 3; ++c) {
        queue.push(0);
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const long long n = PRODUCERS * PER_PRODUCER;
    EXPECT_EQ(sum.load(), n * (n + 1) / 2);
}

TEST(AtomicQueueTest, QueuedItemsAreDestroyedWithTheQueue) {
    auto counter = std::make_shared<int>(0);
    {
        AtomicQueue<std::shared_ptr<int>> queue;
        for (int i = 0; i < 5; ++i) {
            queue.push(counter);
        }
        std::shared_ptr<int> one;
        ASSERT_TRUE(queue.pop(&one, 0));
        // The test's own pointer, the popped one and the four still queued make 6.
        EXPECT_EQ(counter.use_count(), 6);
    }
    EXPECT_EQ(counter.use_count(), 1);
}

} // namespace
} // namespace qk::core
