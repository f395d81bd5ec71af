#include <atomic>
#include <climits>
#include <memory>

#include <gtest/gtest.h>

#include "core/lang/Thread.h"
#include "net/URL.h"
#include "net/socket/SocketAddress.h"
#include "net/socket/SocketEventSelector.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/LoopRunner.h"
#include "tests/webtask/support/PackageBytes.h"
#include "tests/webtask/support/StandInServer.h"
#include "webtask/forward/TcpForwardChannel.h"
#include "webtask/forward/TcpForwardChannelManager.h"
#include "webtask/forward/TcpTunnelChannel.h"

using qk::test::LocalTcpPeer;
using qk::test::StandInServer;
using qk::test::toCoreString;
using webtask::TcpForwardChannel;
using webtask::TcpForwardChannelManager;
using webtask::TcpTunnelChannel;

namespace {

// Opens the protected send for the ordering test: a request goes out through
// it, past the queue.
class OpenTunnel : public TcpTunnelChannel {
public:
    using TcpTunnelChannel::TcpTunnelChannel;
    using TunnelChannel::_send;
};

const char* const PEER = "203.0.113.7:5000";

// A tunnel, a manager and the task's wiring of the channel pushes, run on a
// thread of their own; the test thread plays the server.
class TcpForwardChannelManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_server.answerBindAndPing();
        // The waits only bound a hang.
        m_timings.requestTimeoutMs = qk::test::HANG_MS;
        m_timings.connectTimeoutMs = qk::test::HANG_MS;
        bool bound = m_runner.call([this] {
            m_tunnel = std::make_unique<OpenTunnel>(toCoreString(m_server.address()), qk::net::URL::empty(),
                                                    m_timings);
            m_manager =
                std::make_unique<TcpForwardChannelManager>(m_tunnel->selector(), m_tunnel.get(), m_timings);
            _wire();
            return m_tunnel->bind(u"relay-key");
        });
        ASSERT_TRUE(bound);
        m_conn = m_server.accept();
        ASSERT_EQ(m_server.expect(m_conn).cmd(), "bind");
        m_runner.setStep([this] {
            m_tunnel->selector()->run(10);
            m_manager->update();
        });
    }
    void TearDown() override {
        m_runner.setStep(nullptr);
        m_runner.call([this] {
            m_manager.reset();
            m_tunnel.reset();
        });
    }

    void _wire() {
        TcpTunnelChannel* tunnel = m_tunnel.get();
        TcpForwardChannelManager* manager = m_manager.get();
        tunnel->onChannelConnect = [this, tunnel, manager](long long cid,
                                                           const qk::net::SocketAddress& peer) {
            qk::net::SocketAddress target(qk::net::IpAddress(0x7F000001u),
                                          static_cast<unsigned short>(m_targetPort));
            if (manager->create(cid, target, peer) == nullptr) {
                tunnel->channelAckConnect(cid, false);
            }
        };
        // As the forward task serves them.
        manager->serve(tunnel, nullptr);
    }

    StandInServer::Values connectPackage(long long cid) {
        return {{"do", "channel_connect"}, {"cid", std::to_string(cid)}, {"orig_addr", PEER}};
    }
    // Connects cid to the target and checks the two answers of an accepted
    // connect.
    void openChannel(long long cid, int port) {
        // Stored before the connect is sent, since the loop thread reads it as soon as the push
        // arrives.
        m_targetPort = port;
        m_server.send(m_conn, connectPackage(cid));
        auto ack = m_server.expect(m_conn);
        ASSERT_EQ(ack.cmd(), "channel_ack_connect");
        ASSERT_EQ(ack.get("connected"), "true");
        auto window = m_server.expect(m_conn);
        ASSERT_EQ(window.cmd(), "channel_recv");
        // The first window is 128 KiB: that many bytes the server may send before it needs further
        // channel_recv reports.
        ASSERT_EQ(window.get("length"), "131072");
    }
    void sendData(long long cid, const std::string& data) {
        m_server.send(m_conn, {{"do", "channel_send"}, {"cid", std::to_string(cid)}, {"buffer", data}});
    }
    // In this direction channel_recv is the server's permission: the channel may read that many
    // more bytes from the local connection and send them up.
    void grant(long long cid, long long length) {
        m_server.send(
            m_conn,
            {{"do", "channel_recv"}, {"cid", std::to_string(cid)}, {"length", std::to_string(length)}});
    }

    StandInServer m_server;
    webtask::ForwardTimings m_timings;
    qk::test::LoopRunner m_runner;
    std::unique_ptr<OpenTunnel> m_tunnel;
    std::unique_ptr<TcpForwardChannelManager> m_manager;
    int m_conn = 0;
    // Set by the test thread, read by the loop thread on each connect.
    std::atomic<int> m_targetPort{0};
};

} // namespace

TEST_F(TcpForwardChannelManagerTest, AcceptedConnectIsAnsweredWithAckThenTheFirstWindow) {
    LocalTcpPeer target;
    openChannel(7, target.port());
    ASSERT_TRUE(qk::test::waitFor([&] { return target.accepted() == 1; }));
    // The ack and the window are the complete answer; a quiet 300 ms shows that nothing else
    // follows.
    EXPECT_EQ(m_server.expect(m_conn, 300).status, "timeout");
    // The channel belongs to the loop thread, so it is looked up and read there, and just the
    // copied address comes back.
    auto peer = m_runner.call([this] { return m_manager->find(7)->peer(); });
    EXPECT_EQ(peer.ip.value, 0xCB007107u);
    EXPECT_EQ(peer.port, 5000);
    auto local = m_runner.call([this] { return m_manager->find(7)->local(); });
    EXPECT_EQ(local.ip.value, 0x7F000001u);
    // The system chose the local port, so it can only be checked for being set.
    EXPECT_NE(local.port, 0);
}

TEST_F(TcpForwardChannelManagerTest, BytesGoBothWaysInOrderThroughManyWindows) {
    LocalTcpPeer echo;
    m_server.manage(m_conn, 9, 0);
    m_targetPort = echo.port();
    m_server.send(m_conn, connectPackage(9));
    auto ack = m_server.expect(m_conn);
    ASSERT_EQ(ack.cmd(), "channel_ack_connect");
    ASSERT_EQ(ack.get("connected"), "true");
    grant(9, 65536); // the managed peer grants back every byte it receives
    std::string data = qk::test::patternBytes(700000, 9);
    m_server.push(m_conn, 9, data);
    ASSERT_TRUE(qk::test::waitFor([&] { return m_server.received(m_conn, 9).size() >= data.size(); }));
    EXPECT_TRUE(m_server.received(m_conn, 9) == data);
    EXPECT_TRUE(echo.collected() == data);
    auto counters = m_runner.call([this] {
        TcpForwardChannel* channel = m_manager->find(9);
        return std::make_pair(channel->bytesToLocal(), channel->bytesFromLocal());
    });
    EXPECT_EQ(counters.first, 700000);
    EXPECT_EQ(counters.second, 700000);
}

TEST_F(TcpForwardChannelManagerTest, RefusedTargetIsOneNegativeAckAndTheChannelGoes) {
    m_targetPort = qk::test::refusedPort();
    m_server.send(m_conn, connectPackage(11));
    auto ack = m_server.expect(m_conn);
    ASSERT_EQ(ack.cmd(), "channel_ack_connect");
    EXPECT_EQ(ack.get("cid"), "11");
    EXPECT_EQ(ack.get("connected"), "false");
    // Waiting on after the first ack would catch a second one from another path, such as the
    // handler in _wire() or a connect timeout.
    EXPECT_EQ(m_server.expect(m_conn, 1500).status, "timeout");
    EXPECT_TRUE(qk::test::waitFor([&] { return m_runner.call([this] { return m_manager->count(); }) == 0; }));
}

TEST_F(TcpForwardChannelManagerTest, TargetPortZeroFailsWithExactlyOneNegativeAck) {
    m_targetPort = 0;
    m_server.send(m_conn, connectPackage(12));
    auto ack = m_server.expect(m_conn);
    EXPECT_EQ(ack.cmd(), "channel_ack_connect");
    EXPECT_EQ(ack.get("connected"), "false");
    // Port 0 cannot be connected to, and whether that shows at once or later, the server must
    // still get a single answer.
    EXPECT_EQ(m_server.expect(m_conn, 1500).status, "timeout");
}

TEST_F(TcpForwardChannelManagerTest, TakenCidIsRefused) {
    LocalTcpPeer target;
    // The first channel stays open, so the second connect meets a cid in use.
    openChannel(13, target.port());
    m_server.send(m_conn, connectPackage(13));
    auto ack = m_server.expect(m_conn);
    EXPECT_EQ(ack.cmd(), "channel_ack_connect");
    EXPECT_EQ(ack.get("connected"), "false");
}

TEST_F(TcpForwardChannelManagerTest, TargetCloseIsReportedOnceAsShutdown) {
    LocalTcpPeer target;
    openChannel(14, target.port());
    ASSERT_TRUE(qk::test::waitFor([&] { return target.accepted() == 1; }));
    // Only a channel with read credit reads, and so sees the close.
    grant(14, 65536);
    target.closeAll();
    auto end = m_server.expect(m_conn);
    EXPECT_EQ(end.cmd(), "channel_shutdown");
    EXPECT_EQ(end.get("cid"), "14");
    EXPECT_EQ(m_server.expect(m_conn, 1500).status, "timeout");
}

TEST_F(TcpForwardChannelManagerTest, ServerShutdownWritesWhatIsPendingFirst) {
    LocalTcpPeer sink(false);
    openChannel(15, sink.port());
    // 120000 bytes stay below the first window of 131072, so this test does not run into the
    // overrun rule.
    std::string data = qk::test::patternBytes(120000, 15);
    // Both packages arrive together, so the shutdown is handled while bytes may still be waiting
    // to be written; closing at once would cut them off.
    m_server.batch(m_conn, {{{"do", "channel_send"}, {"cid", "15"}, {"buffer", data}},
                            {{"do", "channel_shutdown"}, {"cid", "15"}}});
    ASSERT_TRUE(qk::test::waitFor([&] { return sink.closedByPeer() == 1; }));
    EXPECT_TRUE(sink.collected() == data);
    // Nothing but window reports for bytes written before the shutdown.
    auto next = m_server.expectSkipping(m_conn, {"channel_recv"}, 1500);
    EXPECT_EQ(next.status, "timeout") << next.cmd();
}

TEST_F(TcpForwardChannelManagerTest, WritesAreReportedInBatchesOfAtLeast8KiB) {
    LocalTcpPeer sink(false);
    openChannel(16, sink.port());
    sendData(16, std::string(5000, 'a'));
    ASSERT_TRUE(qk::test::waitFor([&] { return sink.collected().size() == 5000; }));
    // 5000 written bytes are below 8192 and stay unreported; the next 4000 bring the sum to 9000,
    // which is then reported in one piece.
    EXPECT_EQ(m_server.expect(m_conn, 300).status, "timeout");
    sendData(16, std::string(4000, 'b'));
    auto report = m_server.expect(m_conn);
    EXPECT_EQ(report.cmd(), "channel_recv");
    EXPECT_EQ(report.get("length"), "9000");
}

TEST_F(TcpForwardChannelManagerTest, CreditGrantedWhileConnectingIsAppliedAfterTheConnect) {
    LocalTcpPeer target;
    m_targetPort = target.port();
    // Both arrive in one read: the credit meets a channel still connecting.
    m_server.batch(m_conn,
                   {connectPackage(17), {{"do", "channel_recv"}, {"cid", "17"}, {"length", "100000"}}});
    ASSERT_EQ(m_server.expect(m_conn).get("connected"), "true");
    // The value is exactly the grant: the credit was neither lost during the connect nor applied
    // twice, and the peer has sent nothing that would use it up.
    EXPECT_EQ(m_runner.call([this] { return m_manager->find(17)->readCredit(); }), 100000);
}

TEST_F(TcpForwardChannelManagerTest, PendingCreditCannotOverflow) {
    LocalTcpPeer target;
    m_targetPort = target.port();
    m_server.batch(m_conn, {connectPackage(18),
                            {{"do", "channel_recv"}, {"cid", "18"}, {"length", std::to_string(INT_MAX)}},
                            {{"do", "channel_recv"}, {"cid", "18"}, {"length", "5"}}});
    ASSERT_EQ(m_server.expect(m_conn).get("connected"), "true");
    // INT_MAX plus 5 does not fit an int; the sum must stop at INT_MAX instead of wrapping to a
    // negative credit.
    EXPECT_EQ(m_runner.call([this] { return m_manager->find(18)->readCredit(); }), INT_MAX);
}

TEST_F(TcpForwardChannelManagerTest, ServerThatOverrunsItsWindowIsDisconnected) {
    LocalTcpPeer sink(false);
    openChannel(19, sink.port());
    // Exactly the window is fine.
    sendData(19, std::string(131072, 'w'));
    ASSERT_TRUE(qk::test::waitFor([&] { return sink.collected().size() == 131072; }));
    // The writes come back as window in batches of at least 8 KiB; a rest
    // below that stays unreported for now.
    long long reported = 0;
    while (reported <= 131072 - 8192) {
        auto report = m_server.expect(m_conn);
        ASSERT_TRUE(report.ok()) << reported;
        ASSERT_EQ(report.cmd(), "channel_recv");
        reported += std::stoll(report.get("length"));
    }
    EXPECT_GT(reported, 131072 - 8192);
    EXPECT_LE(reported, 131072);
    // One byte beyond the window is one too many.
    sendData(19, std::string(static_cast<size_t>(reported) + 1, 'x'));
    auto end = m_server.expect(m_conn);
    EXPECT_EQ(end.cmd(), "channel_disconnect") << end.status;
    EXPECT_EQ(end.get("cid"), "19");
    ASSERT_TRUE(qk::test::waitFor([&] { return sink.closedByPeer() == 1; }));
    EXPECT_EQ(sink.collected().size(), 131072u);
}

TEST_F(TcpForwardChannelManagerTest, CongestedTunnelQueuesChannelPackagesWhileRequestsGoAhead) {
    LocalTcpPeer source(false);
    openChannel(20, source.port());
    ASSERT_TRUE(qk::test::waitFor([&] { return source.accepted() == 1; }));
    m_server.noRule("ping"); // kept for expect, in the order it came
    m_server.pause(m_conn);
    const size_t total = 3 * 1024 * 1024;
    std::string data = qk::test::patternBytes(total, 20);
    source.sendToFirst(data);
    grant(20, static_cast<long long>(total));
    ASSERT_TRUE(
        // Well above what one more read by the pausing server could drain.
        qk::test::waitFor(
            [&] { return m_runner.call([this] { return m_tunnel->queuedPackages(); }) > 100; }));
    bool requestWentAhead = m_runner.call([this] {
        // The ping joins the connection's own queue, ahead of the packages
        // that wait; writing it may let the socket take a few bytes more, so
        // the waiting packages can only become fewer. A channel package
        // joins them, at once and without a write.
        int queued = m_tunnel->queuedPackages();
        webtask::TunnelChannel::Package ping;
        ping[u"do"] = qk::core::Binary("ping");
        m_tunnel->_send(ping);
        int afterPing = m_tunnel->queuedPackages();
        int backlog = m_tunnel->backlog();
        m_tunnel->channelRecv(20, 1);
        return afterPing <= queued && afterPing > 0 && m_tunnel->queuedPackages() == afterPing + 1 &&
               m_tunnel->backlog() == backlog;
    });
    EXPECT_TRUE(requestWentAhead);
    m_server.resume(m_conn);

    std::string relayed;
    bool pingSeen = false;
    int sendsAfterPing = 0;
    while (relayed.size() < total) {
        auto pkg = m_server.expect(m_conn);
        ASSERT_TRUE(pkg.ok()) << relayed.size();
        if (pkg.cmd() == "ping") {
            pingSeen = true;
        } else if (pkg.cmd() == "channel_send") {
            relayed += pkg.get("buffer");
            sendsAfterPing += pingSeen ? 1 : 0;
        }
    }
    EXPECT_TRUE(pingSeen);
    EXPECT_GT(sendsAfterPing, 3);
    EXPECT_TRUE(relayed == data);
}

TEST_F(TcpForwardChannelManagerTest, CreditIsHeldBackWhileTheTunnelIsCongestedAndAppliedLater) {
    LocalTcpPeer source(false);
    openChannel(21, source.port());
    ASSERT_TRUE(qk::test::waitFor([&] { return source.accepted() == 1; }));
    m_server.pause(m_conn);
    const size_t granted = 12 * 1024 * 1024;
    const size_t late = 1000;
    std::string data = qk::test::patternBytes(granted + 64 * 1024, 21);
    source.sendToFirst(data);
    grant(21, static_cast<long long>(granted));
    ASSERT_TRUE(qk::test::waitFor([&] { return m_runner.call([this] { return m_tunnel->isCongested(); }); }));
    // More credit now is held, not handed to the local connection.
    grant(21, static_cast<long long>(late));
    ASSERT_TRUE(qk::test::waitFor(
        [&] { return m_runner.call([this] { return m_manager->find(21)->holdsCredit(); }); }));
    EXPECT_EQ(m_runner.call([this] { return m_manager->find(21)->readCredit(); }), 0);
    m_server.resume(m_conn);

    // Everything granted arrives, the held credit included, in order.
    std::string relayed;
    while (relayed.size() < granted + late) {
        auto pkg = m_server.expect(m_conn);
        ASSERT_TRUE(pkg.ok()) << relayed.size();
        if (pkg.cmd() == "channel_send") {
            relayed += pkg.get("buffer");
        }
    }
    EXPECT_EQ(relayed.size(), granted + late);
    EXPECT_TRUE(relayed == data.substr(0, granted + late));
    EXPECT_FALSE(m_runner.call([this] { return m_manager->find(21)->holdsCredit(); }));
}

TEST_F(TcpForwardChannelManagerTest, EndWhileConnectingIsAnsweredWithANegativeAck) {
    LocalTcpPeer target;
    m_targetPort = target.port();
    long long cid = 30;
    for (const char* end : {"channel_shutdown", "channel_disconnect"}) {
        // Both in one read: the end meets a channel still connecting.
        m_server.batch(m_conn, {connectPackage(cid), {{"do", end}, {"cid", std::to_string(cid)}}});
        auto ack = m_server.expect(m_conn);
        EXPECT_EQ(ack.cmd(), "channel_ack_connect") << end;
        EXPECT_EQ(ack.get("cid"), std::to_string(cid)) << end;
        EXPECT_EQ(ack.get("connected"), "false") << end;
        // The end itself gets no reply of its own: the negative ack already tells the server that
        // the channel is gone.
        EXPECT_EQ(m_server.expect(m_conn, 1500).status, "timeout") << end;
        // The second round takes a new cid, 31, so it cannot be mistaken for a repeated connect of
        // the first.
        ++cid;
    }
}

TEST_F(TcpForwardChannelManagerTest, RelayedBytesLeaveInTheSamePassThatReadThem) {
    // A round trip of a game packet crosses the engine twice; a selector pass
    // of waiting per crossing is latency for nothing.
    LocalTcpPeer echo;
    openChannel(21, echo.port());
    ASSERT_TRUE(qk::test::waitFor([&] { return echo.accepted() == 1; }));
    grant(21, 65536);
    // From here on the loop runs only when the test says so.
    m_runner.setStep(nullptr);
    sendData(21, "ping-0123");
    // Passes of 10 ms at most, until the bytes came: the count bounds a hang.
    bool read = m_runner.call([this] {
        for (int i = 0; i < 3000; ++i) {
            m_tunnel->selector()->run(10);
            if (m_manager->find(21)->bytesToLocal() > 0) {
                return true;
            }
        }
        return false;
    });
    ASSERT_TRUE(read);
    EXPECT_TRUE(qk::test::waitFor([&] { return echo.collected() == "ping-0123"; }));
    // The echo came back; the pass that reads it also writes it to the server.
    bool echoed = m_runner.call([this] {
        for (int i = 0; i < 3000; ++i) {
            m_tunnel->selector()->run(10);
            if (m_manager->find(21)->bytesFromLocal() > 0) {
                return true;
            }
        }
        return false;
    });
    ASSERT_TRUE(echoed);
    // No pass runs any more: only a write of that same pass reaches the server.
    auto back = m_server.expectSkipping(m_conn, {"ping", "channel_recv"});
    EXPECT_EQ(back.cmd(), "channel_send");
    EXPECT_EQ(back.get("buffer"), "ping-0123");
}

TEST_F(TcpForwardChannelManagerTest, DataReadInPlaceAndDataDecodedReachTheTargetInOrder) {
    LocalTcpPeer sink(false);
    openChannel(26, sink.port());
    ASSERT_TRUE(qk::test::waitFor([&] { return sink.accepted() == 1; }));
    // The middle package has a key outside ASCII, which only decoding reads
    // right: its copy goes out between the data written from where the
    // tunnel read it. Cut in two writes, so one frame is held across reads.
    auto dataFrame = [](const std::string& data, const std::string& extra) {
        return qk::test::lengthFrame(qk::test::packageEntry("buffer", data) +
                                     qk::test::packageEntry("cid", "26") +
                                     qk::test::packageEntry("do", "channel_send") + extra);
    };
    std::string a = qk::test::patternBytes(5000, 1);
    std::string b = qk::test::patternBytes(3000, 2);
    std::string c = qk::test::patternBytes(7000, 3);
    std::string bytes =
        dataFrame(a, "") + dataFrame(b, qk::test::packageEntry("\xC3\xBC", "x")) + dataFrame(c, "");
    ASSERT_TRUE(m_server.raw(m_conn, bytes.substr(0, 6000)));
    ASSERT_TRUE(m_server.raw(m_conn, bytes.substr(6000)));
    ASSERT_TRUE(qk::test::waitFor([&] { return sink.collected().size() >= a.size() + b.size() + c.size(); }));
    EXPECT_TRUE(sink.collected() == a + b + c);
}

TEST_F(TcpForwardChannelManagerTest, AStalledServerBoundsWhatTheRelayReadsWhateverItGranted) {
    // The server stops reading the tunnel and has granted all it can: the
    // relay reads no further than the congestion limit plus one read, and
    // everything arrives in order once the server reads again.
    LocalTcpPeer source(false);
    openChannel(23, source.port());
    ASSERT_TRUE(qk::test::waitFor([&] { return source.accepted() == 1; }));
    m_server.pause(m_conn);
    grant(23, INT_MAX);
    const size_t offered = 20 * 1024 * 1024;
    std::string data = qk::test::patternBytes(offered, 23);
    source.sendToFirst(data);
    ASSERT_TRUE(qk::test::waitFor([&] { return m_runner.call([this] { return m_tunnel->isCongested(); }); }));
    // Settled: nothing more is read for a while.
    long long read = 0;
    for (int still = 0; still < 5;) {
        qk::core::Thread::sleep(100);
        long long now = m_runner.call([this] { return m_manager->find(23)->bytesFromLocal(); });
        still = now == read ? still + 1 : 0;
        read = now;
    }
    const long long congestionLimit = 8LL * 1024 * 1024;
    const long long oneRead = 64 * 1024;
    long long held = m_runner.call([this] { return m_tunnel->backlog() + m_tunnel->queuedBytes(); });
    EXPECT_LE(held, congestionLimit + oneRead + 16 * 1024) << read;
    // What the relay read and does not hold sits in the kernel's buffers of
    // the tunnel connection.
    EXPECT_LE(read, congestionLimit + oneRead + 4 * 1024 * 1024);
    EXPECT_LT(static_cast<size_t>(read), offered);
    m_server.resume(m_conn);

    std::string relayed;
    while (relayed.size() < offered) {
        auto pkg = m_server.expect(m_conn);
        ASSERT_TRUE(pkg.ok()) << relayed.size();
        if (pkg.cmd() == "channel_send") {
            relayed += pkg.get("buffer");
        }
    }
    EXPECT_TRUE(relayed == data);
}

TEST_F(TcpForwardChannelManagerTest, LargeReadsStillReachTheServerInPackagesOfAtMost8KiB) {
    LocalTcpPeer source(false);
    openChannel(24, source.port());
    ASSERT_TRUE(qk::test::waitFor([&] { return source.accepted() == 1; }));
    const size_t total = 300000;
    std::string data = qk::test::patternBytes(total, 24);
    grant(24, static_cast<long long>(total));
    source.sendToFirst(data);
    std::string relayed;
    size_t largest = 0;
    while (relayed.size() < total) {
        auto pkg = m_server.expect(m_conn);
        ASSERT_TRUE(pkg.ok()) << relayed.size();
        if (pkg.cmd() == "channel_send") {
            EXPECT_EQ(pkg.get("cid"), "24");
            largest = std::max(largest, pkg.get("buffer").size());
            relayed += pkg.get("buffer");
        }
    }
    EXPECT_TRUE(relayed == data);
    EXPECT_LE(largest, 8192u);
    EXPECT_EQ(largest, 8192u);
}
