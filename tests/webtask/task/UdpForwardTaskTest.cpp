#include "webtask/task/UdpForwardTask.h"

#include <memory>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/webtask/support/StandInServer.h"
#include "tests/webtask/task/TaskTestSupport.h"
#include "webtask/task/AccessControlService.h"

using qk::test::contains;
using qk::test::LocalUdpPeer;
using qk::test::makeOption;
using qk::test::StandInServer;
using webtask::AccessControlService;
using webtask::UdpForwardTask;

namespace {

class UdpForwardTaskTest : public ::testing::Test {
protected:
    // The server is told how to answer before the task exists, because the task connects and binds
    // on its own.
    void SetUp() override {
        m_server.answerBindAndPing();
        webtask::ForwardTimings timings = qk::test::shortTimings();
        // Short enough for a test to sit through: a quiet peer expires after 1.5 s, with a sweep
        // every 100 ms.
        timings.relayIdleMs = 1500;
        timings.sweepMs = 100;
        m_task = std::make_unique<UdpForwardTask>(
            &m_acs,
            makeOption(m_server.address(), "udp-key-1", "UDP", "127.0.0.1:" + std::to_string(m_echo.port())),
            timings);
        m_conn = m_server.accept();
        ASSERT_GT(m_conn, 0);
        ASSERT_EQ(m_server.expect(m_conn).cmd(), "bind");
    }
    // Ends the task while the server, the peer and the access control service it points to still
    // exist.
    void TearDown() override { m_task.reset(); }

    void datagram(long long cid, const std::string& peer, const std::string& data) {
        m_server.send(
            m_conn,
            {{"do", "channel_send"}, {"cid", std::to_string(cid)}, {"buffer", data}, {"orig_addr", peer}});
    }
    qk::test::StandInPackage answer(int ms = qk::test::HANG_MS) {
        return m_server.expectSkipping(m_conn, {"ping"}, ms);
    }

    StandInServer m_server;
    LocalUdpPeer m_echo;
    AccessControlService m_acs;
    std::unique_ptr<UdpForwardTask> m_task;
    int m_conn = 0;
};

} // namespace

TEST_F(UdpForwardTaskTest, EachPeerGetsItsOwnRelaySocketAndKeepsItsFirstCid) {
    datagram(1, "203.0.113.5:1000", "first");
    auto a = answer();
    ASSERT_EQ(a.cmd(), "channel_send");
    EXPECT_EQ(a.get("cid"), "1");
    EXPECT_EQ(a.get("buffer"), "first");
    EXPECT_EQ(a.get("to_addr"), "203.0.113.5:1000");
    // Exactly four values, so an extra field fails the test too.
    EXPECT_EQ(a.values.size(), 4u);

    datagram(2, "203.0.113.5:1001", "second");
    auto b = answer();
    EXPECT_EQ(b.get("cid"), "2");
    EXPECT_EQ(b.get("to_addr"), "203.0.113.5:1001");
    // Same address but another port counts as another peer, hence two local sender ports.
    EXPECT_EQ(m_echo.senderPorts().size(), 2u);

    // Another cid from a known peer travels on that peer's channel.
    datagram(3, "203.0.113.5:1000", "third");
    auto c = answer();
    EXPECT_EQ(c.get("cid"), "1");
    EXPECT_EQ(c.get("buffer"), "third");
    EXPECT_EQ(m_echo.senderPorts().size(), 2u);

    qk::core::Array<webtask::ForwardConnection> connections;
    ASSERT_TRUE(qk::test::waitFor([&] { return m_task->delay() >= 0; }));
    ASSERT_TRUE(m_task->takeConnections(connections));
    // Three datagrams with three cids, but only two peers, so two connections.
    ASSERT_EQ(connections.count(), 2);
    for (const auto& connection : connections) {
        EXPECT_TRUE(connection.protocol == u"UDP");
        EXPECT_NE(connection.localAddress.port, 0);
    }
}

TEST_F(UdpForwardTaskTest, DatagramsFromOtherSendersAreNotRelayed) {
    datagram(1, "203.0.113.5:1000", "hello");
    ASSERT_EQ(answer().get("buffer"), "hello");
    // The relay socket's own port as the peer saw it, which is where a stray sender can reach it.
    int relayPort = m_echo.senderPorts().at(0);
    for (int i = 0; i < 50; ++i) {
        qk::test::sendStrayDatagram(relayPort, std::string(4000, 's'));
    }
    EXPECT_EQ(answer(800).status, "timeout");
    // The relay still reads: the stray datagrams did not use up its credit.
    datagram(2, "203.0.113.5:1000", "again");
    auto a = answer();
    EXPECT_EQ(a.get("buffer"), "again");
    EXPECT_EQ(a.get("cid"), "1");
}

TEST_F(UdpForwardTaskTest, AnswersAreDroppedWhileTheTunnelIsCongested) {
    m_server.pause(m_conn);
    const int burst = 100;
    std::string big(40000, 'u');
    for (int i = 0; i < burst; ++i) {
        datagram(1, "203.0.113.5:1000", big);
        // Paced, so that the local legs do not drop in the kernel.
        if (i % 10 == 9) {
            qk::core::Thread::sleep(20);
        }
    }
    // Not a check: a datagram the kernel dropped on a local leg never comes.
    qk::test::waitFor([&] { return m_echo.datagrams() >= burst; }, std::chrono::milliseconds(5000));
    qk::core::Thread::sleep(500);
    m_server.resume(m_conn);
    // What was queued drains; a pause in it ends the wait for more.
    int relayed = 0;
    while (answer(3000).ok()) {
        ++relayed;
    }
    // The tunnel relays again; anything queued that came after the pause
    // still comes first.
    datagram(1, "203.0.113.5:1000", "after");
    auto a = answer();
    for (; a.ok() && a.get("buffer") == big; a = answer()) {
        ++relayed;
    }
    EXPECT_EQ(a.get("buffer"), "after");
    EXPECT_GT(relayed, 0);
    EXPECT_LT(relayed, burst);
}

TEST_F(UdpForwardTaskTest, RefusedPeerIsLoggedAndItsDatagramDropped) {
    webtask::AccessControlConfig config;
    config.whiteListEnabled = true;
    config.whiteList.append(qk::net::IpAddress(0xCB007105u)); // 203.0.113.5
    m_acs.setConfig(config);
    testing::internal::CaptureStdout();
    datagram(1, "203.0.113.6:1000", "refused");
    // Sent after the refused one, so its answer shows that the first datagram has already been
    // dealt with and the count of 1 is final.
    datagram(2, "203.0.113.5:1000", "allowed");
    EXPECT_EQ(answer().get("buffer"), "allowed");
    EXPECT_EQ(m_echo.datagrams(), 1);
    // The task ends before the captured text is taken, so its log lines are complete.
    m_task.reset();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(contains(out, "<udp-***> 拦截: 203.0.113.6")) << out;
}

TEST_F(UdpForwardTaskTest, IdlePeerChannelIsSweptAndTheNextDatagramStartsAfresh) {
    datagram(1, "203.0.113.5:1000", "one");
    ASSERT_EQ(answer().get("cid"), "1");
    // The idle time-out is noticed on the selector's one-second tick; the
    // sweep takes the channel off the task's list.
    ASSERT_TRUE(qk::test::waitFor([&] { return m_task->delay() >= 0; }));
    qk::core::Array<webtask::ForwardConnection> connections;
    ASSERT_TRUE(
        qk::test::waitFor([&] { return m_task->takeConnections(connections) && connections.isEmpty(); }));
    // Nothing was sent for the swept channel.
    EXPECT_EQ(answer(100).status, "timeout");
    datagram(2, "203.0.113.5:1000", "two");
    auto a = answer();
    EXPECT_EQ(a.get("cid"), "2");
    EXPECT_EQ(a.get("buffer"), "two");
    EXPECT_EQ(m_echo.senderPorts().size(), 2u);
}
