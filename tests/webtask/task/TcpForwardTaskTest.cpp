#include "webtask/task/TcpForwardTask.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/webtask/support/StandInServer.h"
#include "tests/webtask/task/TaskTestSupport.h"
#include "webtask/task/AccessControlService.h"

using qk::test::contains;
using qk::test::LocalTcpPeer;
using qk::test::makeOption;
using qk::test::StandInServer;
using webtask::AccessControlService;
using webtask::TcpForwardTask;
using Clock = std::chrono::steady_clock;
using qk::test::msSince;

namespace {

// Tasks live in the test bodies, so they are gone before the server and the access control service
// they point to are destroyed.
class TcpForwardTaskTest : public ::testing::Test {
protected:
    std::unique_ptr<TcpForwardTask> startTask(const std::string& local,
                                              const std::string& key = "task-key-1") {
        return std::make_unique<TcpForwardTask>(&m_acs, makeOption(m_server.address(), key, "TCP", local),
                                                qk::test::shortTimings());
    }
    // Accepts the task's connection and reads its bind.
    int acceptBound() {
        int conn = m_server.accept();
        // EXPECT is used because the ASSERT macros return without a value, which a function
        // returning int does not allow.
        EXPECT_GT(conn, 0);
        EXPECT_EQ(m_server.expect(conn).cmd(), "bind");
        return conn;
    }
    // The cid names the channel in later packages of both directions; orig_addr is the remote peer
    // that the access list is checked against.
    StandInServer::Values connectPackage(long long cid, const std::string& peer = "203.0.113.7:5000") {
        return {{"do", "channel_connect"}, {"cid", std::to_string(cid)}, {"orig_addr", peer}};
    }

    StandInServer m_server;
    AccessControlService m_acs;
};

} // namespace

TEST_F(TcpForwardTaskTest, RefusedBindIsLoggedAndRetriedAfterTheSpacing) {
    m_server.rule("bind", "reply", {{"code", "3"}, {"msg", "密钥无效"}});
    testing::internal::CaptureStdout();
    // The spacing counts from the start of a pass, which comes after this.
    auto started = Clock::now();
    auto task = startTask("127.0.0.1:1");
    int first = m_server.accept();
    ASSERT_GT(first, 0);
    EXPECT_EQ(m_server.expect(first).get("key"), "task-key-1");
    EXPECT_EQ(m_server.expect(first).status, "closed");
    int second = m_server.accept();
    ASSERT_GT(second, 0);
    EXPECT_GE(msSince(started), qk::test::shortTimings().passSpacingMs - 10); // two clocks
    task.reset();
    std::string out = testing::internal::GetCapturedStdout();
    std::string address = m_server.address();
    EXPECT_TRUE(contains(out, "<task***> 正在连接到: " + address)) << out;
    EXPECT_TRUE(contains(out, "<task***> 正在绑定通道: " + address + " [TCP]")) << out;
    EXPECT_TRUE(contains(out, "<task***> 绑定通道失败: 密钥无效")) << out;
    EXPECT_FALSE(contains(out, "task-key-1")) << out;
}

TEST_F(TcpForwardTaskTest, LostConnectionIsLoggedAndTheTaskReconnects) {
    for (bool reset : {false, true}) {
        m_server.answerBindAndPing();
        testing::internal::CaptureStdout();
        auto task = startTask("127.0.0.1:1");
        int first = acceptBound();
        bool bound = qk::test::waitFor([&] { return task->delay() >= 0; });
        if (reset) {
            m_server.reset(first);
        } else {
            m_server.close(first);
        }
        int second = m_server.accept();
        std::string bind = second > 0 ? m_server.expect(second).cmd() : "";
        task.reset();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(bound) << reset;
        EXPECT_GT(second, 0) << reset;
        EXPECT_EQ(bind, "bind") << reset;
        EXPECT_TRUE(contains(out, "<task***> 在线")) << out;
        EXPECT_TRUE(contains(out, "<task***> 通道服务器断开: " + m_server.address())) << out;
    }
}

TEST_F(TcpForwardTaskTest, IdleRelayedConnectionEndsWithShutdown) {
    LocalTcpPeer echo;
    m_server.answerBindAndPing();
    webtask::ForwardTimings timings = qk::test::shortTimings();
    timings.relayIdleMs = 400;
    timings.sweepMs = 100;
    auto task = std::make_unique<TcpForwardTask>(
        &m_acs,
        makeOption(m_server.address(), "task-key-1", "TCP", "127.0.0.1:" + std::to_string(echo.port())),
        timings);
    int conn = acceptBound();
    m_server.send(conn, connectPackage(4));
    auto end = m_server.expectSkipping(conn, {"ping", "channel_ack_connect", "channel_recv"});
    EXPECT_EQ(end.cmd(), "channel_shutdown");
    EXPECT_EQ(end.get("cid"), "4");
    EXPECT_TRUE(qk::test::waitFor([&] { return echo.closedByPeer() == 1; }));
}

TEST_F(TcpForwardTaskTest, StopUnbindsAndWaitsForThePass) {
    m_server.answerBindAndPing();
    auto task = startTask("127.0.0.1:1");
    int conn = acceptBound();
    ASSERT_TRUE(qk::test::waitFor([&] { return task->delay() >= 0; }));
    task.reset();
    EXPECT_EQ(m_server.expectSkipping(conn, {"ping"}).cmd(), "unbind");
    EXPECT_EQ(m_server.expect(conn).status, "closed");
}

TEST_F(TcpForwardTaskTest, UnknownCidIsLoggedAndAnsweredWithDisconnect) {
    m_server.answerBindAndPing();
    testing::internal::CaptureStdout();
    auto task = startTask("127.0.0.1:1");
    int conn = acceptBound();
    // No channel_connect was sent for 77, so the task has no channel to give these bytes to.
    m_server.send(conn, {{"do", "channel_send"}, {"cid", "77"}, {"buffer", "lost"}});
    auto answer = m_server.expectSkipping(conn, {"ping"});
    EXPECT_EQ(answer.cmd(), "channel_disconnect");
    EXPECT_EQ(answer.get("cid"), "77");
    // A channel_recv for an unknown cid is answered as well, and the connection is still usable
    // after the first unknown one.
    m_server.send(conn, {{"do", "channel_recv"}, {"cid", "78"}, {"length", "10"}});
    EXPECT_EQ(m_server.expectSkipping(conn, {"ping"}).get("cid"), "78");
    task.reset();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(contains(out, "<task***> 未找到ID: 77")) << out;
}

TEST_F(TcpForwardTaskTest, LocalAddressWithoutPortRefusesEveryConnect) {
    m_server.answerBindAndPing();
    // Without a port the target's port is 0. The task still binds, and the refusal comes only with
    // each connect.
    auto task = startTask("127.0.0.1");
    int conn = acceptBound();
    m_server.send(conn, connectPackage(5));
    auto ack = m_server.expectSkipping(conn, {"ping"});
    EXPECT_EQ(ack.cmd(), "channel_ack_connect");
    EXPECT_EQ(ack.get("connected"), "false");
}

TEST_F(TcpForwardTaskTest, ConnectionSnapshotIsEmptyWhileUnboundAndListsRelayedConnections) {
    m_server.rule("bind", "drop", {});
    auto task = startTask("127.0.0.1:1");
    ASSERT_GT(m_server.accept(), 0);
    qk::core::Array<webtask::ForwardConnection> connections;
    connections.append(webtask::ForwardConnection());
    auto start = Clock::now();
    EXPECT_TRUE(task->takeConnections(connections));
    // At once: not after the snapshot's wait of three seconds.
    EXPECT_LT(msSince(start), 2000);
    EXPECT_TRUE(connections.isEmpty());
    task.reset();

    LocalTcpPeer echo;
    m_server.answerBindAndPing();
    task = startTask("127.0.0.1:" + std::to_string(echo.port()));
    int conn = acceptBound();
    ASSERT_TRUE(qk::test::waitFor([&] { return task->delay() >= 0; }));
    for (long long cid = 1; cid <= 3; ++cid) {
        m_server.send(conn, connectPackage(cid, "198.51.100." + std::to_string(cid) + ":4000"));
    }
    ASSERT_TRUE(qk::test::waitFor([&] { return echo.accepted() == 3; }));
    // A server sends a connection's bytes only once its connect is answered:
    // the target's accept can come before the engine has seen its connect end.
    for (int acked = 0; acked < 3; ++acked) {
        const auto pkg = m_server.expectSkipping(conn, {"ping", "channel_recv"});
        ASSERT_EQ(pkg.cmd(), "channel_ack_connect");
        EXPECT_EQ(pkg.get("connected"), "true");
    }
    m_server.send(conn, {{"do", "channel_send"}, {"cid", "2"}, {"buffer", "hello"}});
    ASSERT_TRUE(qk::test::waitFor([&] { return echo.collected().size() == 5; }));
    ASSERT_TRUE(task->takeConnections(connections));
    ASSERT_EQ(connections.count(), 3);
    long long toLocal = 0;
    for (const auto& c : connections) {
        EXPECT_TRUE(c.protocol == u"TCP");
        EXPECT_EQ(c.targetAddress.ip.value, 0x7F000001u);
        EXPECT_EQ(c.targetAddress.port, echo.port());
        EXPECT_NE(c.localAddress.port, 0);
        EXPECT_EQ(c.peerAddress.port, 4000);
        toLocal += c.bytesToLocal;
        EXPECT_GT(c.startTime.seconds(), 0);
    }
    EXPECT_EQ(toLocal, 5);
}

TEST_F(TcpForwardTaskTest, AccessListRefusesNewPeersAndKicksConnectedOnes) {
    LocalTcpPeer echo;
    m_server.answerBindAndPing();
    testing::internal::CaptureStdout();
    auto task = startTask("127.0.0.1:" + std::to_string(echo.port()));
    int conn = acceptBound();
    m_server.send(conn, connectPackage(1, "203.0.113.9:1000"));
    m_server.send(conn, connectPackage(2, "203.0.113.10:1000"));
    ASSERT_TRUE(qk::test::waitFor([&] { return echo.accepted() == 2; }));

    webtask::AccessControlConfig config;
    config.blackListEnabled = true;
    config.blackList.append(qk::net::IpAddress(0xCB007109u)); // 203.0.113.9
    m_acs.setConfig(config);
    task->setAccessChanged();
    ASSERT_TRUE(qk::test::waitFor([&] { return echo.closedByPeer() == 1; }));
    bool kickTold = false;
    for (int i = 0; i < 10 && !kickTold; ++i) {
        auto pkg = m_server.expect(conn);
        if (!pkg.ok()) {
            break;
        }
        kickTold = pkg.cmd() == "channel_disconnect" && pkg.get("cid") == "1";
    }
    EXPECT_TRUE(kickTold);

    m_server.send(conn, connectPackage(3, "203.0.113.9:2000"));
    bool refused = false;
    for (int i = 0; i < 10 && !refused; ++i) {
        auto pkg = m_server.expect(conn);
        if (!pkg.ok()) {
            break;
        }
        refused =
            pkg.cmd() == "channel_ack_connect" && pkg.get("cid") == "3" && pkg.get("connected") == "false";
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(echo.accepted(), 2);
    task.reset();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(contains(out, "<task***> 拦截: 203.0.113.9\n")) << out;
}

TEST_F(TcpForwardTaskTest, EmptyServerTextIsLogged) {
    testing::internal::CaptureStdout();
    auto task = std::make_unique<TcpForwardTask>(&m_acs, makeOption("", "task-key-1", "TCP", "127.0.0.1:1"),
                                                 qk::test::shortTimings());
    EXPECT_TRUE(
        qk::test::waitFor([] { return contains(qk::test::capturedStdoutSoFar(), "服务器地址无效"); }));
    task.reset();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(contains(out, "<task***> 服务器地址无效")) << out;
}

TEST_F(TcpForwardTaskTest, StopDuringTheWaitBetweenPassesIsQuick) {
    std::string refused = "127.0.0.1:" + std::to_string(qk::test::refusedPort());
    testing::internal::CaptureStdout();
    webtask::ForwardTimings timings = qk::test::shortTimings();
    timings.passSpacingMs = 30000;
    auto task = std::make_unique<TcpForwardTask>(
        &m_acs, makeOption(refused, "task-key-1", "TCP", "127.0.0.1:1"), timings);
    // The failed pass is written just before the wait begins.
    EXPECT_TRUE(qk::test::waitFor([] { return contains(qk::test::capturedStdoutSoFar(), "连接失败"); }));
    auto start = Clock::now();
    task.reset();
    // Seconds above a stop's own time, far below the spacing's.
    EXPECT_LT(msSince(start), 5000);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(contains(out, "<task***> 连接失败: " + refused)) << out;
}

TEST_F(TcpForwardTaskTest, ConnectsBeyondTheChannelLimitAreRefused) {
    // A listener that never accepts: past its backlog the connects stay
    // under way, so every channel stays alive.
    int port = 0;
    int listener = qk::test::loopbackListener(1, &port);

    m_server.answerBindAndPing();
    webtask::ForwardTimings timings = qk::test::shortTimings();
    timings.connectTimeoutMs = 30000;
    auto task = std::make_unique<TcpForwardTask>(
        &m_acs, makeOption(m_server.address(), "task-key-1", "TCP", "127.0.0.1:" + std::to_string(port)),
        timings);
    int conn = acceptBound();
    const int limit = TcpForwardTask::MAX_RELAYED_CHANNELS;
    std::vector<StandInServer::Values> batch;
    for (long long cid = 1; cid <= limit + 1; ++cid) {
        batch.push_back(connectPackage(cid));
        if (batch.size() == 512 || cid == limit + 1) {
            m_server.batch(conn, batch);
            batch.clear();
        }
    }
    bool refusedLast = false;
    int refusedOthers = 0;
    for (int i = 0; i < 3 * limit && !refusedLast; ++i) {
        auto pkg = m_server.expect(conn);
        ASSERT_TRUE(pkg.ok());
        if (pkg.cmd() != "channel_ack_connect" || pkg.get("connected") != "false") {
            continue;
        }
        if (pkg.get("cid") == std::to_string(limit + 1)) {
            refusedLast = true;
        } else {
            ++refusedOthers;
        }
    }
    EXPECT_TRUE(refusedLast);
    EXPECT_EQ(refusedOthers, 0);
    task.reset();
    close(listener);
}

namespace {

// A listener whose backlog is full: a connect to it stays under way.
class StalledListener {
public:
    StalledListener() {
        m_listener = qk::test::loopbackListener(0, &m_port);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(m_port));
        // Connects are opened until one is not done within 100 ms, where poll gives 0: the queue
        // is then full. The sockets do not block, so connect() returns at once, and the fillers
        // stay open to keep their places in the queue.
        for (int i = 0; i < 8; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            m_fillers.push_back(fd);
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, 100) == 0) {
                break;
            }
        }
    }
    ~StalledListener() {
        for (int fd : m_fillers) {
            close(fd);
        }
        close(m_listener);
    }
    // A copy would hold the same descriptors and close them a second time.
    StalledListener(const StalledListener&) = delete;
    StalledListener& operator=(const StalledListener&) = delete;

    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

// One state in which a task can be stopped, with the time the stop may take.
struct StopCase {
    const char* name;
    // Sets the server up, starts the task and waits until it is in the state.
    std::function<std::unique_ptr<TcpForwardTask>(StandInServer&, AccessControlService&, int* conn)> enter;
    // What the state's stop may take: about a second (three for an
    // unanswered unbind), with two or three seconds more for a loaded
    // machine; far below the product's time-outs (15 s for a connect, 30 s
    // for a reply) that it must not wait for.
    int limitMs;
    // The package the server still gets after the stop ("" for none looked at).
    const char* last;
};

std::unique_ptr<TcpForwardTask> startWith(AccessControlService& acs, const std::string& server,
                                          const std::string& proxy = "") {
    // Nothing has to listen on the local port, as these cases relay no channel.
    webtask::ForwardOption option = makeOption(server, "stop-key-1", "TCP", "127.0.0.1:1");
    option.proxy = qk::test::toCoreString(proxy);
    // The product's time-outs: the stop must not wait for any of them.
    return std::make_unique<TcpForwardTask>(&acs, option, webtask::ForwardTimings());
}

} // namespace

TEST_F(TcpForwardTaskTest, StopReturnsWithinAboutASecondInEveryState) {
    static StalledListener stalled;
    static LocalTcpPeer silentProxy(false);
    const StopCase cases[] = {
        {"pending ping reply",
         [](StandInServer& server, AccessControlService& acs, int* conn) {
             server.answerBindAndPing();
             server.rule("ping", "reply", {{"code", "0"}}, 60000);
             auto task = startWith(acs, server.address());
             *conn = server.accept();
             EXPECT_EQ(server.expect(*conn).cmd(), "bind");
             EXPECT_EQ(server.expect(*conn).cmd(), "ping");
             return task;
         },
         3000, "unbind"},
        {"delayed bind",
         [](StandInServer& server, AccessControlService& acs, int* conn) {
             server.rule("bind", "reply", {{"code", "0"}}, 60000);
             auto task = startWith(acs, server.address());
             *conn = server.accept();
             EXPECT_EQ(server.expect(*conn).cmd(), "bind");
             return task;
         },
         3000, ""},
        {"unanswered unbind",
         [](StandInServer& server, AccessControlService& acs, int* conn) {
             server.answerBindAndPing();
             server.rule("unbind", "reply", {{"code", "0"}}, 60000);
             auto task = startWith(acs, server.address());
             *conn = server.accept();
             EXPECT_EQ(server.expect(*conn).cmd(), "bind");
             EXPECT_TRUE(qk::test::waitFor([&] { return task->delay() >= 0; }));
             return task;
         },
         // The stop is seen after the tick (up to a second); the unbind it
         // sends waits for its reply at most 2000 ms.
         6000, "unbind"},
        {"pending connect",
         [](StandInServer&, AccessControlService& acs, int*) {
             auto task = startWith(acs, stalled.address());
             qk::core::Thread::sleep(500);
             return task;
         },
         3000, ""},
        {"proxy that never answers",
         [](StandInServer& server, AccessControlService& acs, int*) {
             auto task =
                 startWith(acs, server.address(), "https://127.0.0.1:" + std::to_string(silentProxy.port()));
             EXPECT_TRUE(qk::test::waitFor([&] { return !silentProxy.collected().empty(); }));
             return task;
         },
         3000, ""},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        StandInServer server;
        AccessControlService acs;
        int conn = 0;
        testing::internal::CaptureStdout();
        auto task = c.enter(server, acs, &conn);
        auto start = Clock::now();
        task.reset();
        long long stopMs = msSince(start);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_LT(stopMs, c.limitMs) << out;
        // A stop is no failure: none of the failure lines is written.
        EXPECT_FALSE(contains(out, "失败")) << out;
        if (*c.last != '\0') {
            EXPECT_EQ(server.expectSkipping(conn, {"ping"}).cmd(), c.last);
        }
    }
}
