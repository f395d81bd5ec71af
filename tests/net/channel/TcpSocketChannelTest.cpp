#include "net/channel/TcpSocketChannel.h"

#include <climits>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "core/platform/Clock.h"
#include "net/socket/SocketEventSelector.h"
#include "tests/net/SocketPair.h"
#include "tests/support/AssertReport.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::Binary;
using qk::net::Socket;
using qk::net::SocketEventSelector;
using qk::net::TcpSocketChannel;
using namespace qk::test;
using qk::test::toBytes;

// Each test starts with an open channel that has no receive credit, and a connected raw peer. The
// totals are fields so that a test can wait on them in runUntil.
struct TcpSocketChannelTest : ::testing::Test {
    // Also called by hand when a test has deleted its channel. It builds a new pair and installs
    // the hooks again, but leaves received and the counters as they are.
    void SetUp() override {
        SocketPair pair = connectedPair();
        ASSERT_TRUE(pair.ours.isValid());
        ASSERT_TRUE(pair.peer.valid());
        peer = std::move(pair.peer);
        channel = std::make_unique<TcpSocketChannel>(&pair.ours, &selector);
        EXPECT_FALSE(pair.ours.isValid()); // taken by swap
        channel->onRecv = [this](Binary& data) { received += toBytes(data); };
        channel->onSent = [this](int n) { sent += n; };
        channel->onClose = [this] { ++closes; };
        channel->onTimeout = [this] { ++timeouts; };
    }

    // Declared before channel and so destroyed after it, because the channel holds a registration
    // here while it is open.
    SocketEventSelector selector{0};
    std::unique_ptr<TcpSocketChannel> channel;
    Fd peer;
    std::string received;
    long long sent = 0;
    int closes = 0;
    int timeouts = 0;
};

TEST_F(TcpSocketChannelTest, OpensOnAValidSocketAndIsNonBlocking) {
    EXPECT_TRUE(channel->isOpen());
    EXPECT_EQ(TcpSocketChannel::STATE_OPEN, channel->state());
    EXPECT_FALSE(channel->socket().isBlocking());
    EXPECT_TRUE(selector.contains(channel->socket().handle()));
    EXPECT_EQ(portOf(peer.get()), channel->remoteAddress().port);
    EXPECT_EQ(LOOPBACK, channel->localAddress().ip.value);
}

// Credit is an allowance that reading uses up: of 100 waiting bytes none arrive at 0, ten after a
// grant of 10, and the rest after 90 more.
TEST_F(TcpSocketChannelTest, NoCreditNoReadThenExactlyTheGrantedBytes) {
    ASSERT_TRUE(rawSendAll(peer.get(), std::string(100, 'x')));
    runFor(selector, 50);
    EXPECT_EQ("", received);
    ASSERT_TRUE(channel->addRecvLength(10));
    ASSERT_TRUE(runUntil(selector, [&] { return received.size() >= 10; }));
    // Runs on after the ten bytes have come, since a read beyond the credit might only show up
    // later.
    runFor(selector, 30);
    EXPECT_EQ(std::string(10, 'x'), received);
    EXPECT_EQ(0, channel->recvLength());
    ASSERT_TRUE(channel->addRecvLength(90));
    ASSERT_TRUE(runUntil(selector, [&] { return received.size() >= 100; }));
    EXPECT_EQ(100u, received.size());
}

TEST_F(TcpSocketChannelTest, ReadsAreAtMostOneChunkEach) {
    int largest = 0;
    int calls = 0;
    channel->onRecv = [&](Binary& data) {
        largest = std::max(largest, data.length());
        ++calls;
        received += toBytes(data);
    };
    const int total = 200000;
    std::thread writer([&] { rawSendAll(peer.get(), std::string(total, 'y')); });
    channel->addRecvLength(1 << 20);
    ASSERT_TRUE(runUntil(selector, [&] { return received.size() >= static_cast<size_t>(total); }));
    writer.join();
    EXPECT_EQ(std::string(total, 'y'), received);
    EXPECT_LE(largest, TcpSocketChannel::READ_CHUNK);
    // Division rounded up: the fewest reads that can carry the total if none exceeds a chunk.
    EXPECT_GE(calls, (total + TcpSocketChannel::READ_CHUNK - 1) / TcpSocketChannel::READ_CHUNK);
}

TEST_F(TcpSocketChannelTest, CreditRefusesNegativeAndOverflowingGrants) {
    EXPECT_FALSE(channel->addRecvLength(-1));
    // Brings the credit to INT_MAX in two steps, so one more byte would overflow. A refused grant
    // leaves the credit alone, and a grant of 0 is accepted even when it is full.
    EXPECT_TRUE(channel->addRecvLength(INT_MAX - 5));
    EXPECT_TRUE(channel->addRecvLength(5));
    EXPECT_EQ(INT_MAX, channel->recvLength());
    EXPECT_FALSE(channel->addRecvLength(1));
    EXPECT_EQ(INT_MAX, channel->recvLength());
    EXPECT_TRUE(channel->addRecvLength(0));
    channel->clearRecvLength();
    EXPECT_EQ(0, channel->recvLength());
}

TEST_F(TcpSocketChannelTest, SendWritesEverythingInOrderAndReportsProgress) {
    std::string payload;
    for (int i = 0; i < 300000; ++i) {
        payload += static_cast<char>('a' + i % 26);
    }
    ASSERT_TRUE(channel->send(Binary(payload.data(), 100000)));
    // This part starts at 'e', since 100000 leaves 4 when divided by 26, so swapped sends would
    // show in the comparison.
    ASSERT_TRUE(channel->send(Binary(payload.data() + 100000, 200000)));
    EXPECT_EQ(300000, channel->unsentBytes());
    std::string got;
    ASSERT_TRUE(runUntil(selector, [&] {
        got += rawRead(peer.get(), 300000 - got.size(), 0);
        return got.size() >= 300000 && sent == 300000;
    }));
    EXPECT_EQ(payload, got);
    EXPECT_EQ(0, channel->unsentBytes());
    EXPECT_EQ(0, closes);
}

TEST_F(TcpSocketChannelTest, GatheredPiecesAreCopiedOnlyAsFarAsTheSocketLeavesThem) {
    using qk::net::platform::SendPiece;
    // Far more than the socket takes at once: most of it waits, copied, and
    // the pieces' own bytes may change the moment the call returns.
    std::string head = "head:";
    std::string body(3 << 20, '\0');
    for (size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<char>(i * 131 + i / 7);
    }
    std::string tail = ":tail";
    std::string expected = head + body + tail + "after";
    channel->socket().setSendBufferSize(16384);
    SendPiece pieces[] = {{head.data(), static_cast<int>(head.size())},
                          {body.data(), static_cast<int>(body.size())},
                          {nullptr, 0},
                          {tail.data(), static_cast<int>(tail.size())}};
    ASSERT_TRUE(channel->sendGather(pieces, 4));
    // What the socket took at once was reported; the rest is queued.
    EXPECT_GT(sent, 0);
    EXPECT_EQ(static_cast<long long>(channel->unsentBytes()),
              static_cast<long long>(expected.size() - 5) - sent);
    head.assign(head.size(), 'X');
    body.assign(body.size(), 'X');
    tail.assign(tail.size(), 'X');
    // Behind what waits, a further gather is queued whole.
    std::string after = "after";
    SendPiece more[] = {{after.data(), static_cast<int>(after.size())}};
    long long before = sent;
    ASSERT_TRUE(channel->sendGather(more, 1));
    EXPECT_EQ(sent, before);
    after.assign(after.size(), 'X');
    std::string got;
    ASSERT_TRUE(runUntil(selector, [&] {
        got += rawRead(peer.get(), expected.size() - got.size(), 0);
        return got.size() >= expected.size();
    }));
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(sent, static_cast<long long>(expected.size()));
    channel->closeAfterSend();
    EXPECT_FALSE(channel->sendGather(more, 1));
}

TEST_F(TcpSocketChannelTest, CloseAfterSendDrainsThenShutsTheSendSide) {
    ASSERT_TRUE(channel->send(Binary(std::string(200000, 'q').data(), 200000)));
    channel->closeAfterSend();
    EXPECT_EQ(TcpSocketChannel::STATE_CLOSE_AFTER_SEND, channel->state());
    // Refused from the moment closing starts, although queued bytes are still to go out; new
    // credit is refused too.
    EXPECT_FALSE(channel->send(Binary("late")));
    EXPECT_FALSE(channel->addRecvLength(10));
    std::string got;
    int last = 1;
    ASSERT_TRUE(runUntil(selector, [&] {
        got += rawRead(peer.get(), 1 << 20, 0, &last);
        // Waits for both signs of the end: the channel's own onClose, and a read of 0 at the peer,
        // which is end of stream.
        return closes > 0 && last == 0;
    }));
    EXPECT_EQ(std::string(200000, 'q'), got);
    EXPECT_EQ(1, closes);
    EXPECT_FALSE(channel->isOpen());
    EXPECT_EQ(TcpSocketChannel::STATE_INVALID, channel->state());
    runFor(selector, 20);
    EXPECT_EQ(1, closes);
    EXPECT_TRUE(selector.handles().isEmpty());
}

TEST_F(TcpSocketChannelTest, CloseAfterSendDeliversEverythingEvenWithUnreadInput) {
    // The peer has said something the channel never read (no credit). The
    // queued bytes still reach it whole, ending in a clean end of stream, even
    // though most of them are still in the kernel when the channel closes.
    ASSERT_TRUE(rawSendAll(peer.get(), "unread request"));
    // Lets the request arrive while the channel has no credit and so leaves it unread. Closing a
    // TCP socket with unread input can make the kernel send a reset, which could cost the peer the
    // tail of the data.
    runFor(selector, 20);
    const int total = 4 << 20;
    std::string payload;
    for (int i = 0; i < total; ++i) {
        payload += static_cast<char>('a' + i % 23);
    }
    ASSERT_TRUE(channel->send(Binary(payload.data(), total)));
    channel->closeAfterSend();
    std::string got;
    int last = 1;
    int error = 0;
    // A slow reader, 16 KiB a pass: the channel's own buffers empty while
    // the kernel still holds the tail.
    ASSERT_TRUE(runUntil(
        selector,
        [&] {
            got += rawRead(peer.get(), 16384, 0, &last, &error);
            return closes > 0;
        },
        20000));
    // Drains what is left after onClose. End of stream or an error ends the loop, and so do 40
    // reads.
    for (int i = 0; i < 40 && last == 1; ++i) {
        got += rawRead(peer.get(), 1 << 20, 250, &last, &error);
    }
    EXPECT_EQ(0, last) << "error " << error;
    EXPECT_EQ(static_cast<size_t>(total), got.size());
    // Compared as a bool so that a failure does not print 4 MiB.
    EXPECT_TRUE(got == payload);
    EXPECT_EQ(1, closes);
}

TEST_F(TcpSocketChannelTest, AbortDropsQueuedBytesAndResetsThePeer) {
    channel->send(Binary(std::string(100000, 'z').data(), 100000));
    // The selector has not run since send, so none of the 100000 bytes has left and the peer reads
    // nothing before the reset.
    channel->abort();
    EXPECT_EQ(TcpSocketChannel::STATE_ABORTED, channel->state());
    EXPECT_EQ(0, channel->unsentBytes());
    EXPECT_FALSE(channel->send(Binary("x")));
    ASSERT_TRUE(runUntil(selector, [&] { return closes > 0; }));
    EXPECT_EQ(1, closes);
    int last = 1;
    int error = 0;
    std::string got = rawRead(peer.get(), 1 << 20, 1000, &last, &error);
    EXPECT_EQ("", got);
    EXPECT_EQ(-1, last);
    EXPECT_EQ(ECONNRESET, error);
}

TEST_F(TcpSocketChannelTest, PeerCloseClosesOnceWithTheDataDelivered) {
    rawSendAll(peer.get(), "bye");
    peer.reset();
    // Credit comes only after the peer has sent and closed, so the read that finds "bye" precedes
    // the one that finds the end; onClose must not overtake the data.
    channel->addRecvLength(100);
    ASSERT_TRUE(runUntil(selector, [&] { return closes > 0; }));
    EXPECT_EQ("bye", received);
    EXPECT_EQ(1, closes);
    EXPECT_EQ(0, timeouts);
}

TEST_F(TcpSocketChannelTest, IdleTimeOutCallsOnTimeoutThenOnClose) {
    // The letters give the order of the hooks: t for onTimeout, then c for onClose.
    EXPECT_EQ("tc", idleTimeoutHooks(selector, *channel));
    EXPECT_FALSE(channel->isOpen());
}

TEST_F(TcpSocketChannelTest, TrafficRestartsTheIdleTimerAndZeroSwitchesItOff) {
    channel->idleTimer.restart(0);
    runFor(selector, 60);
    EXPECT_TRUE(channel->isOpen());
    EXPECT_EQ(0, timeouts);
    // Traffic every 300 ms keeps a 3 s idle timer from expiring over a
    // stretch longer than the timer. The test moves the clock, so what a slow
    // machine adds to a step stays far below the timer.
    channel->idleTimer.restart(3000);
    channel->addRecvLength(1000);
    for (size_t i = 1; i <= 20; ++i) {
        rawSendAll(peer.get(), "k");
        ASSERT_TRUE(runUntil(selector, [&] { return received.size() == i; }));
        qk::core::platform::advanceClocksForTesting(300);
    }
    runFor(selector, 10);
    EXPECT_TRUE(channel->isOpen());
    EXPECT_EQ(std::string(20, 'k'), received);
}

TEST_F(TcpSocketChannelTest, SpuriousReadinessKeepsTheConnection) {
    channel->addRecvLength(100);
    // Nothing waiting and nothing to write: a readiness report that finds
    // nothing is no progress, not an end.
    channel->onEvent(TcpSocketChannel::EVENT_READ | TcpSocketChannel::EVENT_WRITE);
    EXPECT_TRUE(channel->isOpen());
    EXPECT_EQ(0, closes);
    // The socket layer reports "would block" as transient.
    Binary buffer(16, '\0');
    // On a non-blocking socket with no data recv fails with -1, the same result as a real error;
    // lastFailureTransient tells the two apart.
    EXPECT_EQ(-1, channel->socket().recv(&buffer, 0, 16));
    EXPECT_TRUE(channel->socket().lastFailureTransient());
    rawSendAll(peer.get(), "ok");
    ASSERT_TRUE(runUntil(selector, [&] { return received == "ok"; }));
}

TEST_F(TcpSocketChannelTest, OwnerCloseCallsNoHookAndExportHandsTheSocketOver) {
    channel->close();
    EXPECT_FALSE(channel->isOpen());
    EXPECT_EQ(0, closes);
    EXPECT_TRUE(selector.handles().isEmpty());
    int last = 1;
    rawRead(peer.get(), 100, 1000, &last);
    EXPECT_EQ(0, last);
}

TEST_F(TcpSocketChannelTest, ExportSocketUnregistersAndKeepsTheConnection) {
    Socket out;
    // Already holds a socket, so it is refused as a target just as null is. Both refusals leave
    // the channel able to export, as the third call shows.
    Socket occupied(Socket::TCP);
    EXPECT_FALSE(channel->exportSocket(nullptr));
    EXPECT_FALSE(channel->exportSocket(&occupied));
    ASSERT_TRUE(channel->exportSocket(&out));
    EXPECT_TRUE(out.isValid());
    EXPECT_FALSE(channel->isOpen());
    EXPECT_TRUE(selector.handles().isEmpty());
    rawSendAll(peer.get(), "still");
    Binary buffer(5, '\0');
    ASSERT_TRUE(out.wait(true, false, false, 2000));
    EXPECT_EQ(5, out.recv(&buffer, 0, 5));
    EXPECT_EQ("still", toBytes(buffer));
}

TEST_F(TcpSocketChannelTest, ReceiveLimiterPacesReads) {
    channel->recvLimiter.setRate(1000);
    // Credit is far above the 5000 bytes sent, so it is the limiter that holds reading back.
    channel->addRecvLength(100000);
    rawSendAll(peer.get(), std::string(5000, 'r'));
    runFor(selector, 200);
    // One 1000 ms window's budget.
    EXPECT_EQ(1000u, received.size());
}

TEST_F(TcpSocketChannelTest, SendLimiterPacesWrites) {
    channel->sendLimiter.setRate(2000);
    channel->send(Binary(std::string(10000, 's').data(), 10000));
    runFor(selector, 200);
    // The 200 ms run stays inside the first window, so 2000 bytes go out and 8000 of the 10000
    // stay queued.
    EXPECT_EQ(2000, sent);
    EXPECT_EQ(8000, channel->unsentBytes());
}

// An owner that lets go of a channel from inside one of its hooks: the channel
// must not touch itself after the hook returns.
TEST_F(TcpSocketChannelTest, AChannelMayBeDeletedInsideItsOwnHooks) {
    channel->onClose = [this] {
        ++closes;
        // Destroys the running function object along with the channel, so the reset comes last and
        // nothing captured is used after it.
        channel.reset();
    };
    peer.reset();
    channel->addRecvLength(100);
    ASSERT_TRUE(runUntil(selector, [&] { return closes > 0; }));
    EXPECT_EQ(nullptr, channel);
    EXPECT_TRUE(selector.handles().isEmpty());
    runFor(selector, 10);

    for (int hook = 0; hook < 3; ++hook) {
        // The previous round deleted the channel, so a new pair and channel are needed before the
        // next hook is tried.
        SetUp();
        closes = 0;
        received.clear();
        if (hook == 0) {
            // Several chunks wait: the read loop must stop at the first.
            channel->onRecv = [this](Binary& data) {
                received += toBytes(data);
                channel.reset();
            };
            ASSERT_TRUE(rawSendAll(peer.get(), std::string(30000, 'd')));
            // There is no credit yet, so the 30000 bytes can pile up before the first read.
            runFor(selector, 10);
            channel->addRecvLength(1 << 20);
        } else if (hook == 1) {
            channel->onSent = [this](int) { channel.reset(); };
            channel->send(Binary(std::string(300000, 'e').data(), 300000));
        } else {
            channel->idleTimer.restart(20);
            channel->onTimeout = [this] { channel.reset(); };
        }
        ASSERT_TRUE(runUntil(selector, [&] { return channel == nullptr; })) << hook;
        EXPECT_TRUE(selector.handles().isEmpty());
        runFor(selector, 10);
        // Deleting the channel is the owner's own act and is not reported through onClose.
        EXPECT_EQ(0, closes) << hook;
    }
}

TEST_F(TcpSocketChannelTest, NullOrInvalidSocketIsNeverOpen) {
    SocketEventSelector selector(0);
    Socket invalid;
    TcpSocketChannel a(nullptr, &selector);
    TcpSocketChannel b(&invalid, &selector);
    // Covers a null pointer and a Socket that holds no socket. The three closing calls at the end
    // are allowed on such a channel and must have no effect.
    for (TcpSocketChannel* c : {&a, &b}) {
        EXPECT_FALSE(c->isOpen());
        EXPECT_EQ(TcpSocketChannel::STATE_INVALID, c->state());
        EXPECT_FALSE(c->send(Binary("x")));
        EXPECT_FALSE(c->addRecvLength(1));
        EXPECT_EQ(0, c->events());
        c->abort();
        c->closeAfterSend();
        c->close();
    }
    EXPECT_TRUE(selector.handles().isEmpty());
}

TEST_F(TcpSocketChannelTest, NoSelectorMeansNotOpen) {
    SocketPair pair = connectedPair();
    TcpSocketChannel channel(&pair.ours, nullptr);
    EXPECT_FALSE(channel.isOpen());
    EXPECT_FALSE(channel.addRecvLength(1));
    // Nothing would ever write it: queuing it would report a failure as
    // success.
    EXPECT_FALSE(channel.send(Binary("x")));
    EXPECT_EQ(0, channel.unsentBytes());
}

TEST_F(TcpSocketChannelTest, AfterExportSocketNothingIsQueued) {
    Socket out;
    ASSERT_TRUE(channel->exportSocket(&out));
    // The channel gave its socket away, so send has to refuse at once: queued bytes would have
    // nowhere to go.
    EXPECT_FALSE(channel->send(Binary("lost")));
    EXPECT_EQ(0, channel->unsentBytes());
}

// Stands for any registration the selector refuses.
struct Idle : qk::net::ISocketEventHandler {
    int events() override { return 0; }
    void onEvent(int) override {}
};

TEST_F(TcpSocketChannelTest, ARefusedRegistrationLeavesTheChannelClosedNotTheProcess) {
    SocketEventSelector selector(0);
    Idle idle;
    // Fills the selector to its limit with distinct handle numbers, so that the channel's own
    // registration is the one refused.
    for (int h = 0; h < SocketEventSelector::MAX_HANDLERS; ++h) {
        ASSERT_TRUE(selector.addEventHandler(100000 + h, &idle));
    }
    SocketPair pair = connectedPair();
    TcpSocketChannel channel(&pair.ours, &selector);
    EXPECT_FALSE(channel.isOpen());
    EXPECT_FALSE(channel.send(Binary("x")));
    // The refused connection is dropped, not leaked.
    int last = 1;
    rawRead(pair.peer.get(), 10, 1000, &last);
    // A read of 0 is end of stream: the connection was closed even though the channel object still
    // exists.
    EXPECT_EQ(0, last);
}

// A channel set up before its selector first runs belongs to the thread that
// runs it; a later call from any other thread ends the process.
TEST(TcpSocketChannelDeathTest, ACallOffTheSelectorsThreadIsCaughtInDebugBuilds) {
    // The last argument is a pattern for the assertion's text, hence the escaped parentheses.
    qk::test::expectThreadAssertion(
        [] {
            SocketEventSelector selector(0);
            SocketPair pair = connectedPair();
            TcpSocketChannel channel(&pair.ours, &selector);
            std::thread([&] {
                // The first run ties the selector to this thread, although another one created it
                // and the channel. The send that follows is therefore accepted.
                selector.run(0);
                channel.send(Binary("on the owner's thread"));
            }).join();
            // The other thread has been joined, so no calls overlap; it is the caller's identity
            // alone that trips the assertion.
            channel.send(Binary("from elsewhere"));
        },
        "m_selector->isOwningThread\\(\\)");
}

} // namespace
