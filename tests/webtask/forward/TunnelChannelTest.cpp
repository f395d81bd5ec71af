#include "webtask/forward/TunnelChannel.h"

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "net/URL.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/StandInServer.h"

using qk::test::StandInServer;
using qk::test::toCoreString;
using webtask::ForwardTimings;
using webtask::TunnelChannel;
using Clock = std::chrono::steady_clock;
using qk::test::msSince;

namespace {

class TunnelChannelTest : public ::testing::Test {
protected:
    // The waits only bound a hang; the test that runs into one sets its own.
    TunnelChannelTest() {
        m_timings.requestTimeoutMs = qk::test::HANG_MS;
        m_timings.connectTimeoutMs = qk::test::HANG_MS;
    }
    std::unique_ptr<TunnelChannel> connect() {
        auto tunnel = std::make_unique<TunnelChannel>(toCoreString(m_server.address()), qk::net::URL::empty(),
                                                      m_timings);
        m_conn = m_server.accept();
        return tunnel;
    }

    // As a fixture member it outlives the channels, which are locals of the test bodies.
    StandInServer m_server;
    ForwardTimings m_timings;
    int m_conn = 0;
};

} // namespace

TEST_F(TunnelChannelTest, BindSendsTheKeyAndKeepsTheServersSleep) {
    m_server.rule("bind", "reply", {{"code", "0"}, {"msg", "ok"}, {"sleep", "50"}});
    m_server.rule("ping", "reply", {{"code", "0"}});
    auto tunnel = connect();
    ASSERT_TRUE(tunnel->isConnected());
    ASSERT_GT(m_conn, 0);
    ASSERT_TRUE(tunnel->bind(u"key-密钥"));
    auto bind = m_server.expect(m_conn);
    ASSERT_TRUE(bind.ok());
    // The command and the key, nothing more; the ping below carries its command alone and so
    // counts one.
    EXPECT_EQ(bind.values.size(), 2u);
    EXPECT_EQ(bind.cmd(), "bind");
    EXPECT_EQ(bind.get("key"), "key-密钥");
    EXPECT_EQ(tunnel->lastCode(), 0);
    EXPECT_TRUE(tunnel->lastMsg() == u"ok");
    EXPECT_EQ(tunnel->sleepMs(), 50);

    // The first tick pings at once, then sleeps the server's 50 ms.
    auto start = Clock::now();
    tunnel->tick();
    // One millisecond under the 50 leaves slack in the measurement.
    EXPECT_GE(msSince(start), 49);
    auto ping = m_server.expect(m_conn);
    ASSERT_TRUE(ping.ok());
    EXPECT_EQ(ping.cmd(), "ping");
    EXPECT_EQ(ping.values.size(), 1u);
    EXPECT_GE(tunnel->delay(), 0.0);
    EXPECT_TRUE(tunnel->isConnected());
}

TEST_F(TunnelChannelTest, RefusedBindKeepsCodeAndMessageAndResetsTheConnection) {
    m_server.rule("bind", "reply", {{"code", "3"}, {"msg", "密钥无效"}});
    auto tunnel = connect();
    ASSERT_FALSE(tunnel->bind(u"bad-key"));
    EXPECT_EQ(tunnel->lastCode(), 3);
    EXPECT_TRUE(tunnel->lastMsg() == u"密钥无效");
    // The connection state is checked only after a tick, so the test does not fix whether bind()
    // itself already disconnects.
    tunnel->tick();
    EXPECT_FALSE(tunnel->isConnected());
    // The bind was sent before the connection ended, so it has to be read first; only the next
    // expect can report the close.
    EXPECT_EQ(m_server.expect(m_conn).cmd(), "bind");
    EXPECT_EQ(m_server.expect(m_conn, 3000).status, "closed");
    // Nothing more happens on a dead channel.
    EXPECT_FALSE(tunnel->bind(u"bad-key"));
    EXPECT_FALSE(tunnel->unbind());
}

TEST_F(TunnelChannelTest, UnansweredRequestFailsWithTheRequestFailedText) {
    m_server.rule("bind", "drop", {});
    m_server.rule("ping", "drop", {});
    m_timings.requestTimeoutMs = 600;
    auto tunnel = connect();
    auto start = Clock::now();
    EXPECT_FALSE(tunnel->bind(u"key"));
    EXPECT_GE(msSince(start), 590); // two clocks, a millisecond apart at most
    EXPECT_EQ(tunnel->lastCode(), -1);
    EXPECT_TRUE(tunnel->lastMsg() == u"请求失败");

    auto other = connect();
    EXPECT_FALSE(other->ping());
    EXPECT_EQ(other->delay(), -1.0);
}

TEST_F(TunnelChannelTest, DelayDropsToAFasterSampleAndRisesSlowly) {
    auto tunnel = connect();
    // The wall time around each ping bounds its sample from above, so the
    // checks hold on a loaded machine, where a sample can take far longer
    // than the stand-in's pause.
    auto timedPing = [&](int pauseMs) {
        m_server.rule("ping", "quiet", {{"code", "0"}}, pauseMs);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(tunnel->ping());
        return static_cast<double>(qk::test::msSince(start)) + 1.0;
    };
    // The first sample is taken as it is.
    double wall = timedPing(100);
    const double first = tunnel->delay();
    EXPECT_GE(first, 99.0);
    EXPECT_LE(first, wall);
    // A slower sample counts a fifth.
    wall = timedPing(200);
    const double second = tunnel->delay();
    // With a first sample of 100 and a second of 200 the result is 0.8 * 100 + 0.2 * 200 = 120.
    // The lower bound uses the pause less a millisecond, the upper one the measured wall time.
    EXPECT_GE(second, 0.8 * first + 0.2 * 200.0 - 1.0);
    EXPECT_LE(second, 0.8 * first + 0.2 * wall);
    // A faster one replaces the smoothed value.
    wall = timedPing(50);
    EXPECT_GE(tunnel->delay(), 49.0);
    // Blending would fail here: from 120 and a sample of 50 it would give 0.8 * 120 + 0.2 * 50 =
    // 106, far above a wall time near 51.
    EXPECT_LE(tunnel->delay(), std::min(wall, second));
}

TEST_F(TunnelChannelTest, FailedPingIsLoggedWithTheMaskedKeyAndDropsTheConnection) {
    m_server.answerBindAndPing();
    // Set after the general answers, so the bind still succeeds and only the ping comes back with
    // a code other than 0.
    m_server.rule("ping", "quiet", {{"code", "1"}});
    auto tunnel = connect();
    ASSERT_TRUE(tunnel->bind(u"secretkey"));
    testing::internal::CaptureStdout();
    tunnel->tick();
    std::string out = testing::internal::GetCapturedStdout();
    // The first four characters of the key are kept and the other five become three stars, so the
    // log does not show the key's length.
    EXPECT_NE(out.find("<secr***> Ping失败, 断开服务器"), std::string::npos) << out;
    // A reply with any code still measures the delay.
    EXPECT_GE(tunnel->delay(), 0.0);
    tunnel->tick();
    EXPECT_FALSE(tunnel->isConnected());
}

TEST_F(TunnelChannelTest, StrayRepliesAndUnknownPushesAreIgnored) {
    m_server.answerBindAndPing();
    auto tunnel = connect();
    ASSERT_TRUE(tunnel->bind(u"key"));
    // Takes the bind off the queue, so that the count at the end covers only later messages.
    m_server.expect(m_conn);
    // A reply nobody waits for must not be taken for the ping's.
    m_server.send(m_conn, {{"code", "7"}, {"msg", "stale"}});
    m_server.send(m_conn, {{"do", "no_such_command"}, {"cid", "1"}});
    tunnel->tick();
    EXPECT_TRUE(tunnel->isConnected());
    // Still the 0 of an accepted reply; taking the stale message would have left 7 here.
    EXPECT_EQ(tunnel->lastCode(), 0);
    tunnel->tick();
    EXPECT_TRUE(tunnel->isConnected());
    EXPECT_EQ(m_server.count(m_conn), 0);
}

TEST_F(TunnelChannelTest, ServerSleepIsBoundedAndCutShortByAStop) {
    m_server.answerBindAndPing("600000");
    auto tunnel = connect();
    ASSERT_TRUE(tunnel->bind(u"key"));
    EXPECT_EQ(tunnel->sleepMs(), 1000);
    tunnel->tick(); // the first ping
    // A push makes the select return at once, so a tick lasts its sleep.
    m_server.send(m_conn, {{"do", "noop"}});
    auto start = Clock::now();
    tunnel->tick();
    long long withSleep = msSince(start);
    EXPECT_GE(withSleep, 999);
    // Below a tick that also waited its select out (two seconds).
    EXPECT_LT(withSleep, 1900);
    tunnel->keepRunning = [] { return false; };
    m_server.send(m_conn, {{"do", "noop"}});
    start = Clock::now();
    tunnel->tick();
    // Below the sleep of a second that the stop cuts.
    EXPECT_LT(msSince(start), 900);
}

TEST_F(TunnelChannelTest, BindWithoutSleepMeansNoSleep) {
    m_server.answerBindAndPing();
    auto tunnel = connect();
    ASSERT_TRUE(tunnel->bind(u"key"));
    EXPECT_EQ(tunnel->sleepMs(), 0);
}

TEST_F(TunnelChannelTest, ConnectFailureLeavesADeadChannel) {
    std::string address = "127.0.0.1:" + std::to_string(qk::test::refusedPort());
    TunnelChannel tunnel(toCoreString(address), qk::net::URL::empty(), m_timings);
    EXPECT_FALSE(tunnel.isConnected());
    EXPECT_FALSE(tunnel.bind(u"key"));
    EXPECT_FALSE(tunnel.ping());
    auto start = Clock::now();
    tunnel.tick();
    // Below the selector's tick of a second: nothing is waited for.
    EXPECT_LT(msSince(start), 900);

    TunnelChannel empty(u"", qk::net::URL::empty(), m_timings);
    EXPECT_FALSE(empty.isConnected());
    TunnelChannel otherScheme(toCoreString(m_server.address()), qk::net::URL(u"http://127.0.0.1:1"),
                              m_timings);
    EXPECT_FALSE(otherScheme.isConnected());
}

TEST_F(TunnelChannelTest, LaterPingsFollowTheIntervalKeepingItsPhase) {
    m_timings.pingIntervalMs = 300;
    m_server.answerBindAndPing();
    m_server.noRule("ping");
    m_server.rule("ping", "reply", {{"code", "0"}});
    // Before the channel, whose interval starts with it.
    auto start = Clock::now();
    auto tunnel = connect();
    ASSERT_TRUE(tunnel->bind(u"key"));
    ASSERT_EQ(m_server.expect(m_conn).cmd(), "bind");
    // One at once, then one every 300 ms: the fourth comes three intervals
    // on, however long the machine takes meanwhile.
    while (m_server.count(m_conn) < 4 && msSince(start) < qk::test::HANG_MS) {
        // A push now and then keeps each select short.
        m_server.send(m_conn, {{"do", "noop"}});
        tunnel->tick();
    }
    EXPECT_GE(msSince(start), 890); // two clocks of whole milliseconds
    int pings = 0;
    while (m_server.expect(m_conn, 100).ok()) {
        ++pings;
    }
    // A fifth only when the count came late, an interval after the fourth.
    EXPECT_GE(pings, 4);
    EXPECT_LE(pings, 5);
}
