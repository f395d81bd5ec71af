/*
 * Checks the wrapper round Linux epoll against one end of a socket pair. A test states a
 * descriptor's old and new interest with change(), then waits and reads back the reported mask.
 * Registrations persist between waits, so a change builds on the ones before it.
 */
#include "net/socket/EpollSet.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include "tests/net/RawPeer.h"

namespace {

using qk::net::platform::EpollSet;

constexpr int READ = 1;
constexpr int WRITE = 2;

using Pair = qk::test::LocalStreamPair;

// The mask reported for fd after one wait of at most ms, 0 when none.
int readyOf(EpollSet& set, int fd, int ms) {
    int n = set.wait(ms);
    for (int i = 0; i < n; ++i) {
        if (set.readyFd(i) == fd) {
            return set.readyMask(i);
        }
    }
    return 0;
}

} // namespace

TEST(EpollSetTest, RegistrationsLastAcrossWaitsAndChangeOnlyWhenAsked) {
    EpollSet set;
    ASSERT_TRUE(set.isValid());
    Pair p;
    EXPECT_EQ(0, set.change(p.a.get(), 0, WRITE));
    EXPECT_EQ(WRITE, readyOf(set, p.a.get(), 0));
    EXPECT_EQ(WRITE, readyOf(set, p.a.get(), 0)) << "level-triggered";
    // With write interest gone, nothing is reported until the peer sends a byte.
    EXPECT_EQ(0, set.change(p.a.get(), WRITE, READ));
    EXPECT_EQ(0, readyOf(set, p.a.get(), 0));
    ASSERT_EQ(1, ::write(p.b.get(), "x", 1));
    EXPECT_EQ(READ, readyOf(set, p.a.get(), 0));
    EXPECT_EQ(0, set.change(p.a.get(), READ, 0));
    EXPECT_EQ(0, readyOf(set, p.a.get(), 0));
    // Removing twice, adding what is there already: no error either way.
    EXPECT_EQ(0, set.change(p.a.get(), READ, 0));
    EXPECT_EQ(0, set.change(p.a.get(), 0, READ));
    // The old mask given is 0 although READ is registered; the new mask must still take effect.
    EXPECT_EQ(0, set.change(p.a.get(), 0, READ | WRITE));
    EXPECT_EQ(READ | WRITE, readyOf(set, p.a.get(), 0));
}

TEST(EpollSetTest, AHangUpReportsBothDirections) {
    EpollSet set;
    Pair p;
    ASSERT_EQ(0, set.change(p.a.get(), 0, READ));
    p.b.reset();
    EXPECT_EQ(READ | WRITE, readyOf(set, p.a.get(), 0));
}

TEST(EpollSetTest, AClosedDescriptorIsRefusedAndAWaitTimesOut) {
    EpollSet set;
    int stale;
    {
        Pair p;
        stale = p.a.get();
    }
    // The pair closed both ends at the brace above, so the number no longer names an open
    // descriptor.
    EXPECT_LT(set.change(stale, 0, READ), 0);
    EXPECT_EQ(0, set.wait(10));
}
