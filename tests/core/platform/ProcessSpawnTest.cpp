#include "core/platform/ProcessSpawn.h"

#include <csignal>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

using namespace qk::core::platform;

// A child that asks for a session of its own leads it; otherwise it stays in
// ours.
TEST(ProcessSpawnTest, ANewSessionIsLedByTheChild) {
    for (const bool newSession : {false, true}) {
        SpawnRequest request;
        request.arguments = {"/bin/sleep", "30"};
        request.newSession = newSession;
        const int pid = spawnProcess(request);
        ASSERT_GT(pid, 0);
        // setsid runs in the child before the program: wait until it shows.
        if (newSession) {
            EXPECT_TRUE(qk::test::waitFor([pid] { return getsid(pid) == pid; }));
        } else {
            EXPECT_EQ(getsid(pid), getsid(0));
        }
        EXPECT_TRUE(killChild(pid));
        int status = 0;
        EXPECT_TRUE(qk::test::waitFor([pid, &status] { return pollChild(pid, &status) == 1; }));
    }
}

// The child's own code comes back; a child that does not exit by itself, or
// whose writes should have reached us, does not pass for one that did.
TEST(ProcessSpawnTest, AForkedChildGivesItsExitCode) {
    EXPECT_EQ(runInForkedChild([] { return 0; }), 0);
    EXPECT_EQ(runInForkedChild([] { return 7; }), 7);
    EXPECT_EQ(runInForkedChild([] {
                  ::raise(SIGKILL);
                  return 0;
              }),
              -1);
    int seen = 0;
    EXPECT_EQ(runInForkedChild([&seen] {
                  seen = 1;
                  return 3;
              }),
              3);
    EXPECT_EQ(seen, 0);
}

} // namespace
