/*
 * Checks the generator against a second computation of its step and against twins started from the
 * same seed. A result is also the next state, so one compared sequence covers the state as well.
 * The bounded, 64-bit and floating forms are tied back to plain next(), and the number of steps a
 * call uses is part of what is checked. The last tests cover the per-thread generator behind the
 * default seed; they seed it first, so they do not depend on each other.
 */
#include "core/Random.h"

#include <climits>
#include <thread>

#include <gtest/gtest.h>

#include "core/platform/ThreadRandom.h"

namespace qk::core {
namespace {

// The generator's step, written out independently in 64-bit arithmetic:
// s' = (48271 * s) mod (2^31 - 1) plus the additive 17517, reduced once.
long long referenceStep(long long s) {
    // 2147483647 = 48271 * 44488 + 3399, so this difference equals 48271 * s modulo 2147483647
    // without the large product. Its maximum, 48271 * 44487 = 2147431977, stays below the modulus
    // even after adding 17517, which is why only a negative r needs correcting.
    long long t = 48271 * (s % 44488) - 3399 * (s / 44488);
    long long r = t + 17517;
    if (r < 0) {
        r += 2147483647;
    }
    return r;
}

TEST(RandomTest, KnownFirstSteps) {
    struct Case {
        int seed;
        int first;
    };
    // A negative seed has 2147483647 added: -1 starts at 2147483646. Seed 44488 gives -3399 +
    // 17517 = 14118, where the addend alone lifts the value above zero.
    const Case cases[] = {
        {1, 48271 + 17517},
        {0, 17517},
        {-1, static_cast<int>(referenceStep(2147483646))},
        {2147483646, static_cast<int>(referenceStep(2147483646))},
        {44488, static_cast<int>(referenceStep(44488))},
    };
    for (const auto& c : cases) {
        Random r(c.seed);
        EXPECT_EQ(r.next(), c.first) << c.seed;
    }
}

TEST(RandomTest, SequenceMatchesTheReferenceStep) {
    for (int seed : {1, 12345, 2147483646, 987654321}) {
        Random r(seed);
        long long s = seed;
        for (int i = 0; i < 1000; ++i) {
            s = referenceStep(s);
            ASSERT_EQ(r.next(), s) << "seed " << seed << " step " << i;
            ASSERT_GE(s, 0);
            ASSERT_LT(s, 2147483647);
        }
    }
}

TEST(RandomTest, SeedOfIntMinStaysDefined) {
    Random r(INT_MIN); // the one state outside the range: -1
    int v = r.next();
    // Evaluated from the left this stays inside int: -30754 + 2147483647 = 2147452893.
    EXPECT_EQ(v, -48271 + 17517 + 2147483647);
    EXPECT_GE(r.next(), 0);
}

TEST(RandomTest, EmptyRangesDoNotStep) {
    Random r(1);
    EXPECT_EQ(r.next(0), 0);
    EXPECT_EQ(r.next(-3), 0);
    EXPECT_EQ(r.next(5, 5), 5);
    EXPECT_EQ(r.next(7, 2), 7);
    EXPECT_EQ(r.nextInt64(0LL), 0);
    EXPECT_EQ(r.nextInt64(9LL, 9LL), 9);
    // Still the first step.
    EXPECT_EQ(r.next(), 48271 + 17517);
}

TEST(RandomTest, BoundedResults) {
    Random a(42);
    Random b(42);
    for (int i = 0; i < 500; ++i) {
        int expected = b.next();
        // One bounded call uses one step, otherwise a and b would drift apart.
        ASSERT_EQ(a.next(10), expected % 10);
    }
    Random r(7);
    for (int i = 0; i < 500; ++i) {
        int v = r.next(-5, 5);
        ASSERT_GE(v, -5);
        ASSERT_LT(v, 5);
        int w = r.next(INT_MIN, INT_MAX); // a span beyond int does not overflow
        ASSERT_LT(w, INT_MAX);
        long long x = r.nextInt64(-1000000000000LL, 1000000000000LL);
        ASSERT_GE(x, -1000000000000LL);
        ASSERT_LT(x, 1000000000000LL);
        double d = r.nextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LE(d, 1.0);
    }
}

TEST(RandomTest, Int64IsTwoStepsJoined) {
    Random a(3);
    Random b(3);
    long long hi = b.next();
    long long lo = b.next();
    // hi is below 2^31, so hi * 2^32 fits a signed 64-bit value and the result is not negative.
    // The two draws are separate statements because their order matters.
    EXPECT_EQ(a.nextInt64(), hi * 4294967296LL + lo);
    EXPECT_EQ(a.nextDouble(), static_cast<double>(b.next()) / 2147483647);
}

TEST(RandomTest, DefaultSeedComesFromThePerThreadGenerator) {
    // Two results of the 15-bit generator, combined as the default constructor does.
    platform::seedThreadRandom(99);
    int r1 = platform::threadRandom();
    int r2 = platform::threadRandom();
    ASSERT_GE(r1, 0);
    ASSERT_LE(r1, 32767);
    // 2147483647 / 32767 is 65538 and r1 % 32767 is at most 32766, so the sum peaks at 2147418108
    // + 32767 and does not overflow int.
    int expectedState = ((r1 % 32767) * (2147483647 / 32767) + r2) % 2147483647;
    platform::seedThreadRandom(99);
    Random r;
    EXPECT_EQ(r.next(), referenceStep(expectedState));

    // Each thread has its own state: another thread's draws do not move ours.
    platform::seedThreadRandom(5);
    int mine = platform::threadRandom();
    platform::seedThreadRandom(5);
    std::thread other([] {
        for (int i = 0; i < 10; ++i) {
            platform::threadRandom();
        }
    });
    // Joining first makes sure that the ten draws have happened before ours is read.
    other.join();
    EXPECT_EQ(platform::threadRandom(), mine);
}

TEST(RandomTest, ThreadRandomIsFifteenBits) {
    platform::seedThreadRandom(1);
    // The classic generator's first values from seed 1.
    EXPECT_EQ(platform::threadRandom(), 41);
    EXPECT_EQ(platform::threadRandom(), 18467);
    EXPECT_EQ(platform::threadRandom(), 6334);
    for (int i = 0; i < 10000; ++i) {
        int v = platform::threadRandom();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

} // namespace
} // namespace qk::core
