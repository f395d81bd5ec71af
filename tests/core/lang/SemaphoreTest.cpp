/*
 * Exercises a counting semaphore through its signal, wait and drain calls. The single-threaded
 * cases learn the count by taking from it with wait(0) until that fails, while the last two block
 * real threads and release them from the test thread. Every test builds its own semaphore, so no
 * count carries over.
 */
#include "core/lang/Semaphore.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace qk::core {
namespace {

TEST(SemaphoreTest, SignalCountsAreChecked) {
    struct Case {
        int count;
        bool accepted;
    };
    const Case cases[] = {{0, false}, {-1, false}, {INT_MIN, false}, {1, true}, {3, true}};
    for (const auto& c : cases) {
        Semaphore sem;
        EXPECT_EQ(sem.signal(c.count), c.accepted) << c.count;
        int taken = 0;
        // Each successful wait(0) takes one unit, so the loop measures what signal really added: 3
        // gives three rounds, a refused -1 gives none.
        while (sem.wait(0)) {
            ++taken;
        }
        EXPECT_EQ(taken, c.accepted ? c.count : 0) << c.count;
    }
}

TEST(SemaphoreTest, WaitZeroOnEmptyReturnsAtOnce) {
    Semaphore sem;
    auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(sem.wait(0));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
}

TEST(SemaphoreTest, ShortTimeoutExpires) {
    Semaphore sem;
    auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(sem.wait(20));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(20));
}

TEST(SemaphoreTest, DrainEmptiesTheCount) {
    Semaphore sem;
    ASSERT_TRUE(sem.signal());
    ASSERT_TRUE(sem.signal());
    ASSERT_TRUE(sem.signal());
    sem.drain();
    EXPECT_FALSE(sem.wait(0));
    sem.drain(); // on an empty semaphore
    EXPECT_FALSE(sem.wait(0));
}

TEST(SemaphoreTest, PastTheMaximumNothingIsReleased) {
    Semaphore sem;
    ASSERT_TRUE(sem.signal(INT_MAX));
    EXPECT_FALSE(sem.signal(1));
    sem.drain();
    // From empty, the count goes to INT_MAX - 1, then to INT_MAX, where one more is refused; a
    // single wait makes room for exactly one more signal.
    EXPECT_TRUE(sem.signal(INT_MAX - 1));
    EXPECT_TRUE(sem.signal(1));
    EXPECT_FALSE(sem.signal(1));
    EXPECT_TRUE(sem.wait(0));
    EXPECT_TRUE(sem.signal(1));
}

TEST(SemaphoreTest, EndlessWaitWakesOnSignal) {
    Semaphore sem;
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        EXPECT_TRUE(sem.wait(-1));
        woke = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(woke.load());
    ASSERT_TRUE(sem.signal());
    EXPECT_TRUE(test::waitFor([&] { return woke.load(); }));
    waiter.join();
}

TEST(SemaphoreTest, ManyWaitersOneSignalOfN) {
    Semaphore sem;
    constexpr int WAITERS = 8;
    std::atomic<int> woke{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < WAITERS; ++i) {
        waiters.emplace_back([&] {
            if (sem.wait(5000)) {
                ++woke;
            }
        });
    }
    // Some threads may not be waiting yet. The units stay in the count, so a late thread still
    // finds its own.
    ASSERT_TRUE(sem.signal(WAITERS));
    for (auto& t : waiters) {
        t.join();
    }
    EXPECT_EQ(woke.load(), WAITERS);
    EXPECT_FALSE(sem.wait(0));
}

} // namespace
} // namespace qk::core
