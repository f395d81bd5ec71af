/*
 * Takes TcpSocketConnector through the ways an attempt can end, all on loopback: connected,
 * refused, timed out, aborted, closed, or no room in the selector. After connect() a test turns
 * the selector with run(), runUntil() or runFor() until the callback comes, with a Socket on
 * success and null on failure. DeadPort provides the refusal and FullBacklog an attempt that stays
 * pending. The number of calls is checked as closely as the outcome: an attempt owes one callback,
 * unless close() drops it. Several tests also check that no handle stays behind in the selector.
 */
#include "net/socket/TcpSocketConnector.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "core/platform/Clock.h"
#include "tests/net/SocketPair.h"

namespace {

using qk::core::Binary;
using qk::net::Socket;
using qk::net::SocketEventSelector;
using qk::net::TcpSocketConnector;
using namespace qk::test;

// A port on which nothing listens: bound, never listened on, so nobody else
// can take it while the test runs.
struct DeadPort {
    DeadPort() : fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        // Port 0 lets the kernel pick a free port, so portOf() can only read the number after
        // bind().
        sockaddr_in a = loopback(0);
        bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof(a));
        port = portOf(fd.get());
    }
    Fd fd;
    uint16_t port;
};

// A listener whose accept queue is full: further connects are never
// answered, so they stay under way until their time-out.
struct FullBacklog {
    FullBacklog() : listener(rawListener(0)) {
        port = portOf(listener.get());
        // Nobody accepts, so these connects use up the queue. They are non-blocking because one
        // that finds the queue full would otherwise hold up the constructor, and their results do
        // not matter.
        for (int i = 0; i < 4; ++i) {
            Fd c(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            sockaddr_in a = loopback(port);
            connect(c.get(), reinterpret_cast<sockaddr*>(&a), sizeof(a));
            fillers.push_back(std::move(c));
        }
        // Let the handshakes that can complete do so.
        usleep(50000);
    }
    Fd listener;
    uint16_t port;
    std::vector<Fd> fillers;
};

struct Result {
    // A count rather than a flag, so that a callback made twice shows up as 2.
    int calls = 0;
    bool connected = false;
    Socket socket;
};

TcpSocketConnector::Callback keep(Result* r) {
    // Captures the bare pointer: the Result has to live until the attempt has ended or been
    // closed.
    return [r](Socket* s) {
        ++r->calls;
        r->connected = s != nullptr;
        if (s != nullptr) {
            // The swap moves the connection into the Result and leaves an empty socket in its
            // place. A socket not taken during the callback gets closed, as
            // ASocketLeftBehindIsClosed checks.
            r->socket.swap(*s);
        }
    };
}

TEST(TcpSocketConnectorTest, ConnectsAndHandsOverANonBlockingSocket) {
    SocketEventSelector selector(0);
    Fd listener = rawListener();
    TcpSocketConnector connector(&selector);
    Result r;
    connector.connect(loopbackAddress(portOf(listener.get())), keep(&r), HANG_MS);
    // A loopback connect may finish at once or stay under way, so both states are allowed before
    // the first run.
    EXPECT_TRUE(connector.isConnecting() || r.calls == 1);
    ASSERT_TRUE(runUntil(selector, [&] { return r.calls > 0; }));
    EXPECT_EQ(1, r.calls);
    ASSERT_TRUE(r.connected);
    EXPECT_TRUE(r.socket.isValid());
    EXPECT_FALSE(r.socket.isBlocking());
    EXPECT_FALSE(connector.isConnecting());
    EXPECT_TRUE(selector.handles().isEmpty());
    Fd peer = rawAccept(listener.get());
    ASSERT_TRUE(peer.valid());
    EXPECT_EQ(2, r.socket.send(Binary("hi"), 0, 2));
    EXPECT_EQ("hi", rawRead(peer.get(), 2, 1000));
    // Further passes after the end must not bring the callback a second time.
    runFor(selector, 20);
    EXPECT_EQ(1, r.calls);
}

TEST(TcpSocketConnectorTest, BindsToTheGivenLocalAddress) {
    SocketEventSelector selector(0);
    Fd listener = rawListener();
    TcpSocketConnector connector(&selector);
    Result r;
    // The local address is fixed but its port is 0, left to the kernel; that is why only the IP is
    // compared below.
    connector.connect(loopbackAddress(portOf(listener.get())), loopbackAddress(0), keep(&r), HANG_MS);
    ASSERT_TRUE(runUntil(selector, [&] { return r.calls > 0; }));
    ASSERT_TRUE(r.connected);
    EXPECT_EQ(LOOPBACK, r.socket.localAddress().ip.value);
}

TEST(TcpSocketConnectorTest, RefusalEndsWithNull) {
    SocketEventSelector selector(0);
    DeadPort dead;
    TcpSocketConnector connector(&selector);
    Result r;
    connector.connect(loopbackAddress(dead.port), keep(&r), 5000);
    ASSERT_TRUE(runUntil(selector, [&] { return r.calls > 0; }));
    EXPECT_EQ(1, r.calls);
    EXPECT_FALSE(r.connected);
    EXPECT_FALSE(connector.isConnecting());
    EXPECT_TRUE(selector.handles().isEmpty());
}

TEST(TcpSocketConnectorTest, AConnectThatNeverCompletesTimesOut) {
    FullBacklog full;
    SocketEventSelector selector(0);
    TcpSocketConnector connector(&selector);
    Result r;
    // The test moves the clock past the time-out: a slow machine cannot end
    // the connect early, nor keep it from ending.
    connector.connect(loopbackAddress(full.port), keep(&r), HANG_MS);
    runFor(selector, 50);
    EXPECT_EQ(0, r.calls);
    EXPECT_TRUE(connector.isConnecting());
    // Moves the clock by the whole time-out. The real time already spent comes on top, so the
    // deadline has passed whatever the machine's speed.
    qk::core::platform::advanceClocksForTesting(HANG_MS);
    ASSERT_TRUE(runUntil(selector, [&] { return r.calls > 0; }));
    EXPECT_FALSE(r.connected);
    EXPECT_TRUE(selector.handles().isEmpty());
}

TEST(TcpSocketConnectorTest, ZeroTimeOutFailsAtTheFirstEventUnlessWritable) {
    FullBacklog full;
    SocketEventSelector selector(0);
    TcpSocketConnector connector(&selector);
    Result r;
    connector.connect(loopbackAddress(full.port), keep(&r), 0);
    // One pass is enough: the selector's interval of 0 makes it tick, and the deadline is already
    // due. The full queue keeps the socket from becoming writable first.
    selector.run(0);
    EXPECT_EQ(1, r.calls);
    EXPECT_FALSE(r.connected);
    // Negative counts as 0.
    Result r2;
    connector.connect(loopbackAddress(full.port), keep(&r2), -5);
    selector.run(0);
    EXPECT_EQ(1, r2.calls);
}

TEST(TcpSocketConnectorTest, ASecondConnectWhileConnectingGetsNullAtOnce) {
    FullBacklog full;
    SocketEventSelector selector(0);
    TcpSocketConnector connector(&selector);
    Result first, second;
    connector.connect(loopbackAddress(full.port), keep(&first), 5000);
    ASSERT_TRUE(connector.isConnecting());
    // The refusal arrives inside connect(), before any run, and leaves the first attempt and its
    // callback untouched.
    connector.connect(loopbackAddress(full.port), keep(&second), 5000);
    EXPECT_EQ(1, second.calls);
    EXPECT_FALSE(second.connected);
    EXPECT_EQ(0, first.calls);
    EXPECT_TRUE(connector.isConnecting());
    // Unlike close(), abort() still owes the callback its null. runUntil() accepts it whether it
    // comes inside abort() or in a later pass.
    connector.abort();
    ASSERT_TRUE(runUntil(selector, [&] { return first.calls > 0; }));
    EXPECT_FALSE(first.connected);
    EXPECT_EQ(1, first.calls);
}

TEST(TcpSocketConnectorTest, CloseDropsTheCallbackAndAbortWhenIdleDoesNothing) {
    FullBacklog full;
    SocketEventSelector selector(0);
    TcpSocketConnector connector(&selector);
    connector.abort();
    Result r;
    connector.connect(loopbackAddress(full.port), keep(&r), 5000);
    connector.close();
    EXPECT_FALSE(connector.isConnecting());
    EXPECT_TRUE(selector.handles().isEmpty());
    runFor(selector, 20);
    EXPECT_EQ(0, r.calls);
}

TEST(TcpSocketConnectorTest, TheCallbackMayStartTheNextAttempt) {
    SocketEventSelector selector(0);
    DeadPort dead;
    Fd listener = rawListener();
    TcpSocketConnector connector(&selector);
    Result second;
    int firstCalls = 0;
    connector.connect(
        loopbackAddress(dead.port),
        [&](Socket* s) {
            ++firstCalls;
            EXPECT_EQ(nullptr, s);
            // Works only if the connector is idle again before it calls back; otherwise this would
            // count as a second connect and get null at once.
            connector.connect(loopbackAddress(portOf(listener.get())), keep(&second), HANG_MS);
        },
        HANG_MS);
    ASSERT_TRUE(runUntil(selector, [&] { return second.calls > 0; }));
    EXPECT_EQ(1, firstCalls);
    EXPECT_TRUE(second.connected);
}

TEST(TcpSocketConnectorTest, TheConnectorMayBeDeletedInsideItsCallback) {
    SocketEventSelector selector(0);
    Fd listener = rawListener();
    DeadPort dead;
    // One port accepts and the other refuses, so deletion is tried in both the success and the
    // failure callback.
    for (uint16_t port : {portOf(listener.get()), dead.port}) {
        auto connector = std::make_unique<TcpSocketConnector>(&selector);
        int calls = 0;
        connector->connect(
            loopbackAddress(port),
            [&](Socket*) {
                ++calls;
                // Destroys the connector while it is still in the middle of calling back, so it
                // may not touch its own members once the callback returns.
                connector.reset();
            },
            HANG_MS);
        ASSERT_TRUE(runUntil(selector, [&] { return calls > 0; }));
        EXPECT_EQ(nullptr, connector);
        EXPECT_TRUE(selector.handles().isEmpty());
        runFor(selector, 10);
        EXPECT_EQ(1, calls);
    }
}

TEST(TcpSocketConnectorTest, ASocketLeftBehindIsClosed) {
    SocketEventSelector selector(0);
    Fd listener = rawListener();
    TcpSocketConnector connector(&selector);
    // -1 means no callback yet and -2 a callback with null, so a failed connect ends the wait and
    // is then caught by ASSERT_GE.
    int handle = -1;
    // Notes only the number and leaves the socket where it is, so the peer must see the connection
    // end.
    connector.connect(
        loopbackAddress(portOf(listener.get())), [&](Socket* s) { handle = s ? s->handle() : -2; }, HANG_MS);
    ASSERT_TRUE(runUntil(selector, [&] { return handle != -1; }));
    ASSERT_GE(handle, 0);
    Fd peer = rawAccept(listener.get());
    int last = 1;
    int error = 0;
    rawRead(peer.get(), 10, 1000, &last, &error);
    EXPECT_NE(1, last); // reset or end, never left open
}

TEST(TcpSocketConnectorTest, AFullSelectorGivesNullNotAnAssertion) {
    SocketEventSelector selector(0);
    struct Idle : qk::net::ISocketEventHandler {
        int events() override { return 0; }
        void onEvent(int) override {}
    } idle;
    // Takes up every slot with numbers far above those of the sockets opened below, so the connect
    // fails for lack of room and not over a duplicate descriptor.
    for (int h = 0; h < SocketEventSelector::MAX_HANDLERS; ++h) {
        ASSERT_TRUE(selector.addEventHandler(100000 + h, &idle));
    }
    Fd listener = rawListener();
    TcpSocketConnector connector(&selector);
    Result r;
    connector.connect(loopbackAddress(portOf(listener.get())), keep(&r), 1000);
    // Checked without a run in between: the null has to arrive inside connect() itself.
    EXPECT_EQ(1, r.calls);
    EXPECT_FALSE(r.connected);
    EXPECT_FALSE(connector.isConnecting());
}

TEST(TcpSocketConnectorTest, WithoutASelectorNothingDrivesTheAttempt) {
    Fd listener = rawListener();
    TcpSocketConnector connector(nullptr);
    Result r;
    connector.connect(loopbackAddress(portOf(listener.get())), keep(&r), 1000);
    EXPECT_TRUE(connector.isConnecting());
    EXPECT_EQ(qk::net::ISocketEventHandler::EVENT_WRITE, connector.events());
    // The test plays the selector's part. The kernel completes a loopback handshake without
    // accept(), so the write event finds the connection established.
    connector.onEvent(qk::net::ISocketEventHandler::EVENT_WRITE);
    EXPECT_EQ(1, r.calls);
    EXPECT_TRUE(r.connected);
}

} // namespace
