/*
 * Checks an object that ties itself to the first thread to claim it and then refuses the others.
 * The tests ask with allows, which leaves the binding alone, and with claim, which sets it, from
 * the test's own thread and through onOtherThread. Release clears the binding, so that the next
 * claimer may come from another thread.
 */
#include "core/lang/ThreadAffinity.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/AssertReport.h"

namespace qk::core {
namespace {

// Runs the probe on a thread of its own and gives its answer.
template <typename Probe> bool onOtherThread(Probe probe) {
    bool answer = false;
    // The join comes before the read of answer, so the plain bool needs no lock, and the
    // references captured here stay valid for as long as the thread runs.
    std::thread other([&] { answer = probe(); });
    other.join();
    return answer;
}

TEST(ThreadAffinityTest, FirstClaimBindsAndOnlyTheOwnerPasses) {
    ThreadAffinity affinity;
    EXPECT_FALSE(affinity.isBound());
    // Unbound: every thread may, and asking binds nothing.
    EXPECT_TRUE(affinity.allows());
    EXPECT_TRUE(onOtherThread([&] { return affinity.allows(); }));
    EXPECT_FALSE(affinity.isBound());

    EXPECT_TRUE(affinity.claim());
    EXPECT_TRUE(affinity.isBound());
    EXPECT_TRUE(affinity.claim());
    EXPECT_TRUE(affinity.allows());
    EXPECT_FALSE(onOtherThread([&] { return affinity.allows(); }));
    EXPECT_FALSE(onOtherThread([&] { return affinity.claim(); }));
    // A refused claim leaves the owner as it was.
    EXPECT_TRUE(affinity.allows());
}

TEST(ThreadAffinityTest, ReleaseHandsTheObjectToTheNextClaimer) {
    ThreadAffinity affinity;
    ASSERT_TRUE(affinity.claim());
    affinity.release();
    EXPECT_FALSE(affinity.isBound());
    // The claiming thread has ended when this returns, yet its binding stays and the test's own
    // thread is refused below.
    EXPECT_TRUE(onOtherThread([&] { return affinity.claim(); }));
    EXPECT_TRUE(affinity.isBound());
    EXPECT_FALSE(affinity.allows());
    EXPECT_FALSE(affinity.claim());
}

TEST(ThreadAffinityTest, ConcurrentClaimsBindExactlyOneThread) {
    for (int round = 0; round < 20; ++round) {
        ThreadAffinity affinity;
        std::atomic<int> owners{0};
        std::thread threads[4];
        for (std::thread& t : threads) {
            // Each winner adds 1, so two threads that both believed they had bound the object
            // would give 2.
            t = std::thread([&] { owners += affinity.claim() ? 1 : 0; });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        EXPECT_EQ(1, owners.load());
    }
}

TEST(ThreadAffinityDeathTest, WrongThreadEndsTheProcessInDebugBuilds) {
    qk::test::expectThreadAssertion(
        [] {
            ThreadAffinity affinity;
            QK_ASSERT_THREAD(affinity.claim());
            // The first claim binds the thread that runs the lambda, so this one is refused and
            // sets off the assertion.
            std::thread other([&] { QK_ASSERT_THREAD(affinity.claim()); });
            other.join();
        },
        "affinity\\.claim\\(\\)");
}

} // namespace
} // namespace qk::core
