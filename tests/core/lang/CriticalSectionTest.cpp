/*
 * Checks a recursive lock that belongs to a thread, and the guard that holds it for a scope.
 * Locking twice needs two unlocks, and an unlock by a thread that is not the holder changes
 * nothing. Other threads are used where ownership matters, because the holder itself would simply
 * re-enter.
 */
#include "core/lang/CriticalSection.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/lang/LockGuard.h"

namespace qk::core {
namespace {

TEST(CriticalSectionTest, HoldCountFollowsLockAndUnlock) {
    CriticalSection cs;
    EXPECT_FALSE(cs.isLocked());
    cs.unlock(); // nobody holds it: nothing happens
    EXPECT_FALSE(cs.isLocked());
    cs.lock();
    cs.lock();
    cs.unlock();
    // Two locks and one unlock leave a hold count of 1.
    EXPECT_TRUE(cs.isLocked());
    cs.unlock();
    EXPECT_FALSE(cs.isLocked());
    // An extra unlock must not push the count below zero, or later locks would be miscounted.
    cs.unlock();
    EXPECT_FALSE(cs.isLocked());
    // Still usable after the extra unlocks.
    EXPECT_TRUE(cs.tryLock());
    EXPECT_TRUE(cs.tryLock()); // recursive
    cs.unlock();
    cs.unlock();
    EXPECT_FALSE(cs.isLocked());
}

TEST(CriticalSectionTest, OtherThreadCannotEnterOrUnlock) {
    CriticalSection cs;
    cs.lock();
    std::thread other([&] {
        EXPECT_FALSE(cs.tryLock());
        cs.unlock(); // not the holder: refused
        EXPECT_TRUE(cs.isLocked());
    });
    other.join();
    EXPECT_TRUE(cs.isLocked());
    cs.unlock();
    EXPECT_FALSE(cs.isLocked());
    std::thread after([&] {
        EXPECT_TRUE(cs.tryLock());
        cs.unlock();
    });
    after.join();
}

TEST(CriticalSectionTest, GuardsACounterAcrossThreads) {
    CriticalSection cs;
    long long counter = 0;
    constexpr int THREADS = 6;
    constexpr int ROUNDS = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < ROUNDS; ++i) {
                // The guards unwind in reverse: inner brings the count from 2 to 1, and outer then
                // frees the lock. The counter is a plain variable, so the lock alone makes 6 *
                // 5000 = 30000 come out.
                LockGuard outer(&cs);
                LockGuard inner(&cs); // re-entry by the holder
                ++counter;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(counter, static_cast<long long>(THREADS) * ROUNDS);
    EXPECT_FALSE(cs.isLocked());
}

TEST(LockGuardTest, NullLockAndScope) {
    { LockGuard none(nullptr); }
    CriticalSection cs;
    {
        LockGuard guard(&cs);
        EXPECT_TRUE(cs.isLocked());
    }
    EXPECT_FALSE(cs.isLocked());
}

} // namespace
} // namespace qk::core
