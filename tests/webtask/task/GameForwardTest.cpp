#include "webtask/task/GameForward.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/AssertReport.h"
#include "tests/support/TestSupport.h"
#include "tests/webtask/support/StandInServer.h"
#include "tests/webtask/task/TaskTestSupport.h"
#include "webtask/task/ForwardTask.h"

using qk::test::toCoreString;
using webtask::GameForward;

TEST(GameForwardTest, WithoutATaskThereIsNoDelayAndNoConnections) {
    GameForward forward;
    EXPECT_FALSE(forward.isRunning());
    EXPECT_EQ(forward.delay(), -1);
    qk::core::Array<webtask::ForwardConnection> connections;
    // The array starts with one entry, so the count below shows that the failed call left it
    // alone.
    connections.append(webtask::ForwardConnection());
    EXPECT_FALSE(forward.connections(connections));
    EXPECT_EQ(connections.count(), 1);
    EXPECT_FALSE(forward.start(u"127.0.0.1:1", u"key-1", -1));
    EXPECT_FALSE(forward.isRunning());
}

TEST(GameForwardTest, StartRunsOneTcpTaskToTheLocalPortAndRefusesASecond) {
    qk::test::StandInServer server;
    server.answerBindAndPing();
    GameForward forward(qk::test::shortTimings());
    ASSERT_TRUE(forward.start(toCoreString(server.address()), u"game-key-1", 25565));
    ASSERT_TRUE(forward.isRunning());
    EXPECT_FALSE(forward.start(u"127.0.0.1:2", u"other-key", 1));
    // One task, whatever the refused start asked for.
    int conn = server.accept();
    ASSERT_GT(conn, 0);
    EXPECT_EQ(server.expect(conn).get("key"), "game-key-1");
    EXPECT_EQ(server.accept(500), 0);
    ASSERT_TRUE(qk::test::waitFor([&] { return forward.delay() >= 0; }));
    qk::core::Array<webtask::ForwardConnection> connections;
    EXPECT_TRUE(forward.connections(connections));
    EXPECT_TRUE(connections.isEmpty());

    forward.stop();
    EXPECT_FALSE(forward.isRunning());
    EXPECT_EQ(forward.delay(), -1);
    EXPECT_EQ(server.expectSkipping(conn, {"ping"}).cmd(), "unbind");
    EXPECT_EQ(server.expect(conn).status, "closed");
}

TEST(GameForwardTest, ForwardRelaysToTheLocalPortOnLoopback) {
    qk::test::StandInServer server;
    // Declared before the forward, so the local port outlives the relay that uses it.
    qk::test::LocalTcpPeer game;
    server.answerBindAndPing();
    GameForward forward(qk::test::shortTimings());
    ASSERT_TRUE(forward.start(toCoreString(server.address()), u"game-key-1", game.port()));
    int conn = server.accept();
    ASSERT_EQ(server.expect(conn).cmd(), "bind");
    server.send(conn, {{"do", "channel_connect"}, {"cid", "1"}, {"orig_addr", "203.0.113.7:5000"}});
    auto ack = server.expectSkipping(conn, {"ping"});
    EXPECT_EQ(ack.cmd(), "channel_ack_connect");
    EXPECT_EQ(ack.get("connected"), "true");
    EXPECT_TRUE(qk::test::waitFor([&] { return game.accepted() == 1; }));
    ASSERT_TRUE(qk::test::waitFor([&] { return forward.delay() >= 0; }));
    qk::core::Array<webtask::ForwardConnection> connections;
    ASSERT_TRUE(forward.connections(connections));
    ASSERT_EQ(connections.count(), 1);
    EXPECT_EQ(connections[0].targetAddress.ip.value, 0x7F000001u);
    EXPECT_EQ(connections[0].targetAddress.port, game.port());
}

TEST(GameForwardTest, DestructionStopsTheForwardAndWaitsForItsThread) {
    qk::test::StandInServer server;
    server.answerBindAndPing();
    int conn = 0;
    {
        GameForward forward(qk::test::shortTimings());
        ASSERT_TRUE(forward.start(toCoreString(server.address()), u"game-key-1", 25565));
        conn = server.accept();
        ASSERT_GT(conn, 0);
        ASSERT_TRUE(qk::test::waitFor([&] { return forward.delay() >= 0; }));
    }
    // The unbind was sent and the connection closed before the destructor
    // returned: the stand-in has them, or all but has them, at once (its own
    // reading of them is given a loaded machine's margin).
    EXPECT_EQ(server.expectSkipping(conn, {"ping", "bind"}, 2000).cmd(), "unbind");
    EXPECT_EQ(server.expect(conn, 2000).status, "closed");
}

// The window's thread is the one that first calls; a call from any other, the
// usual fault of work moved to a background task, ends the process.
TEST(GameForwardDeathTest, ACallFromAnotherThreadIsCaughtInDebugBuilds) {
    qk::test::expectThreadAssertion(
        [] {
            GameForward forward;
            // This call ties the forward to the current thread and gives false, so the branch is
            // taken and delay() then comes from a second thread.
            if (!forward.isRunning()) {
                std::thread([&] { forward.delay(); }).join();
            }
        },
        "m_thread\\.claim\\(\\)");
}
