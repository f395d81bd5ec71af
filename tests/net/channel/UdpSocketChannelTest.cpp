/*
 * Checks a UDP channel over real loopback sockets, with the selector driven by hand. The fixture
 * opens a server on a system-chosen port, borrows its channel and points the hooks at plain
 * vectors and counters; a raw socket plays the remote end. A test queues, sends or adds credit
 * first, then runs the selector until a hook has recorded the outcome. The last tests cover owners
 * deleted inside hooks, an address already taken and a full selector.
 */
#include "net/channel/UdpSocketChannel.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "net/channel/UdpSocketChannelServer.h"
#include "tests/net/SocketPair.h"

namespace {

using qk::core::Binary;
using qk::net::SocketAddress;
using qk::net::SocketEventSelector;
using qk::net::UdpSocketChannel;
using qk::net::UdpSocketChannelServer;
using namespace qk::test;

// Serves both directions. For a received datagram it holds the payload and the sender; for a sent
// one, data is the byte count in decimal and from is the destination.
struct Datagram {
    std::string data;
    SocketAddress from;
};

struct UdpSocketChannelTest : ::testing::Test {
    // Port 0 lets the system pick a free port, which is read back for the peer to send to. One
    // test calls this again to replace a deleted server; got, sent and closes keep their contents
    // then.
    void SetUp() override {
        server = std::make_unique<UdpSocketChannelServer>(&selector, loopbackAddress(0));
        ASSERT_TRUE(server->isOpen());
        channel = server->channel.get();
        port = server->localAddress().port;
        ASSERT_NE(0, port);
        channel->onRecv = [this](Binary& data, const SocketAddress& from) {
            got.push_back({std::string(data.data(), static_cast<size_t>(data.length())), from});
        };
        channel->onSent = [this](int n, const SocketAddress& to) { sent.push_back({std::to_string(n), to}); };
        channel->onClose = [this] { ++closes; };
        channel->onTimeout = [this] { ++timeouts; };
        peer = rawUdp();
        peerPort = portOf(peer.get());
    }
    void peerSend(const std::string& bytes) {
        sockaddr_in to = loopback(port);
        ASSERT_EQ(static_cast<ssize_t>(bytes.size()), sendto(peer.get(), bytes.data(), bytes.size(), 0,
                                                             reinterpret_cast<sockaddr*>(&to), sizeof(to)));
    }

    // Declared before server so that it is destroyed after it: the server was given its address.
    SocketEventSelector selector{0};
    std::unique_ptr<UdpSocketChannelServer> server;
    UdpSocketChannel* channel = nullptr;
    uint16_t port = 0;
    Fd peer;
    uint16_t peerPort = 0;
    std::vector<Datagram> got;
    std::vector<Datagram> sent;
    int closes = 0;
    int timeouts = 0;
};

TEST_F(UdpSocketChannelTest, NoCreditNoReadAndAWholeDatagramMayDriveCreditNegative) {
    EXPECT_EQ(0, channel->recvLength());
    // The datagram waits in the socket's receive buffer, as a channel with credit 0 does not read.
    peerSend(std::string(1000, 'd'));
    runFor(selector, 40);
    EXPECT_TRUE(got.empty());
    // A credit of 100 is enough to let the whole 1000 bytes through; the full size is charged
    // afterwards, 100 - 1000 = -900.
    ASSERT_TRUE(channel->addRecvLength(100));
    ASSERT_TRUE(runUntil(selector, [&] { return !got.empty(); }));
    EXPECT_EQ(std::string(1000, 'd'), got[0].data);
    EXPECT_EQ(loopbackAddress(peerPort), got[0].from);
    EXPECT_EQ(-900, channel->recvLength());
    // Reading stops until the credit is raised again.
    peerSend("next");
    runFor(selector, 40);
    EXPECT_EQ(1u, got.size());
    // -900 + 1000 gives 100, which is above zero, so the waiting datagram is read now.
    channel->addRecvLength(1000);
    ASSERT_TRUE(runUntil(selector, [&] { return got.size() == 2; }));
    EXPECT_EQ("next", got[1].data);
}

TEST_F(UdpSocketChannelTest, AnEmptyDatagramIsDeliveredAndKeepsTheChannelOpen) {
    channel->addRecvLength(1000);
    peerSend("");
    peerSend("after");
    ASSERT_TRUE(runUntil(selector, [&] { return got.size() == 2; }));
    EXPECT_EQ("", got[0].data);
    EXPECT_EQ(loopbackAddress(peerPort), got[0].from);
    EXPECT_EQ("after", got[1].data);
    EXPECT_TRUE(channel->isOpen());
    EXPECT_EQ(0, closes);
    // The empty datagram costs nothing and "after" costs 5: 1000 - 0 - 5 = 995.
    EXPECT_EQ(995, channel->recvLength());
}

TEST_F(UdpSocketChannelTest, QueuedDatagramsGoOutInOrderEachToItsAddress) {
    Fd other = rawUdp();
    uint16_t otherPort = portOf(other.get());
    ASSERT_TRUE(channel->sendTo(Binary("to-peer"), loopbackAddress(peerPort)));
    ASSERT_TRUE(channel->sendTo(Binary("to-other"), loopbackAddress(otherPort)));
    // An empty payload still counts as a datagram: it takes a place in the queue and is reported
    // as 0 bytes sent.
    ASSERT_TRUE(channel->sendTo(Binary(), loopbackAddress(peerPort)));
    EXPECT_EQ(3, channel->queuedCount());
    ASSERT_TRUE(runUntil(selector, [&] { return sent.size() == 3; }));
    EXPECT_EQ("7", sent[0].data);
    EXPECT_EQ(loopbackAddress(peerPort), sent[0].from);
    EXPECT_EQ("8", sent[1].data);
    EXPECT_EQ(loopbackAddress(otherPort), sent[1].from);
    EXPECT_EQ("0", sent[2].data);
    char buf[64];
    ASSERT_TRUE(readable(peer.get(), 1000));
    EXPECT_EQ(7, recv(peer.get(), buf, sizeof(buf), 0));
    EXPECT_EQ("to-peer", std::string(buf, 7));
    ASSERT_TRUE(readable(peer.get(), 1000));
    // On a datagram socket 0 means that an empty datagram arrived, not that the other side closed.
    EXPECT_EQ(0, recv(peer.get(), buf, sizeof(buf), 0));
    ASSERT_TRUE(readable(other.get(), 1000));
    EXPECT_EQ(8, recv(other.get(), buf, sizeof(buf), 0));
}

TEST_F(UdpSocketChannelTest, ARefusedSendDropsThatDatagramOnly) {
    // Port 0 is refused by the platform before anything leaves the host.
    channel->sendTo(Binary("lost"), loopbackAddress(0));
    channel->sendTo(Binary("kept"), loopbackAddress(peerPort));
    // Waits on the queue and not on sent, because the refused datagram leaves the queue without an
    // onSent call.
    ASSERT_TRUE(runUntil(selector, [&] { return channel->queuedCount() == 0; }));
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("4", sent[0].data);
    EXPECT_EQ(loopbackAddress(peerPort), sent[0].from);
    EXPECT_TRUE(channel->isOpen());
    EXPECT_EQ(0, closes);
}

TEST_F(UdpSocketChannelTest, IdleTimeOutIsOffByDefaultAndFiresWhenSet) {
    runFor(selector, 40);
    EXPECT_TRUE(channel->isOpen());
    EXPECT_EQ("tc", idleTimeoutHooks(selector, *channel));
    EXPECT_FALSE(channel->isOpen());
}

TEST_F(UdpSocketChannelTest, CloseAfterSendSendsTheQueueThenCloses) {
    channel->addRecvLength(100);
    channel->sendTo(Binary("last"), loopbackAddress(peerPort));
    channel->closeAfterSend();
    // The credit of 100 falls to 0 at once, and further sends and credit are refused, while "last"
    // is still due to go out.
    EXPECT_EQ(0, channel->recvLength());
    EXPECT_FALSE(channel->sendTo(Binary("more"), loopbackAddress(peerPort)));
    EXPECT_FALSE(channel->addRecvLength(1));
    ASSERT_TRUE(runUntil(selector, [&] { return closes > 0; }));
    EXPECT_EQ(1u, sent.size());
    EXPECT_EQ(1, closes);
    EXPECT_TRUE(selector.handles().isEmpty());
}

TEST_F(UdpSocketChannelTest, AbortDropsTheQueueAndClosesAtTheNextEvent) {
    channel->sendTo(Binary("dropped"), loopbackAddress(peerPort));
    // The queue is emptied and the state changes inside the call, but onClose comes from the
    // selector, so the loop still has to run.
    channel->abort();
    EXPECT_EQ(0, channel->queuedCount());
    EXPECT_EQ(UdpSocketChannel::STATE_ABORTED, channel->state());
    ASSERT_TRUE(runUntil(selector, [&] { return closes > 0; }));
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(readable(peer.get(), 50));
}

TEST_F(UdpSocketChannelTest, SpuriousReadinessKeepsTheChannel) {
    channel->addRecvLength(100);
    // Called directly with nothing to read and nothing queued; finding no datagram must not be
    // taken for a socket error.
    channel->onEvent(UdpSocketChannel::EVENT_READ | UdpSocketChannel::EVENT_WRITE);
    EXPECT_TRUE(channel->isOpen());
    EXPECT_EQ(0, closes);
}

TEST_F(UdpSocketChannelTest, OwnerCloseCallsNoHook) {
    // Unlike abort(), this has closed the channel by the time it returns, and onClose is not
    // called.
    channel->close();
    EXPECT_FALSE(channel->isOpen());
    EXPECT_FALSE(server->isOpen());
    EXPECT_EQ(SocketAddress::ANY, server->localAddress());
    EXPECT_EQ(0, closes);
}

TEST_F(UdpSocketChannelTest, AServerMayBeDeletedInsideItsChannelsHooks) {
    // closes is borrowed to count onRecv calls. The credit covers both datagrams, so a count of 1
    // shows that reading stops once the hook has deleted the server.
    channel->onRecv = [this](Binary&, const SocketAddress&) {
        ++closes;
        server.reset();
    };
    channel->addRecvLength(1 << 20);
    peerSend("one");
    peerSend("two");
    ASSERT_TRUE(runUntil(selector, [&] { return server == nullptr; }));
    EXPECT_EQ(1, closes);
    EXPECT_TRUE(selector.handles().isEmpty());

    SetUp();
    channel->onSent = [this](int, const SocketAddress&) { server.reset(); };
    // Two are queued so that one is still left when the first onSent deletes the server.
    channel->sendTo(Binary("a"), loopbackAddress(peerPort));
    channel->sendTo(Binary("b"), loopbackAddress(peerPort));
    ASSERT_TRUE(runUntil(selector, [&] { return server == nullptr; }));

    SetUp();
    channel->onClose = [this] { server.reset(); };
    channel->abort();
    ASSERT_TRUE(runUntil(selector, [&] { return server == nullptr; }));
    EXPECT_TRUE(selector.handles().isEmpty());
    runFor(selector, 10);
}

TEST(UdpSocketChannelServerTest, AnAddressInUseGivesAChannelThatIsNotOpen) {
    SocketEventSelector selector(0);
    Fd taken = rawUdp();
    // The raw socket already holds this port, so the server cannot open, yet it still builds a
    // channel object.
    UdpSocketChannelServer server(&selector, loopbackAddress(portOf(taken.get())));
    ASSERT_NE(nullptr, server.channel);
    EXPECT_FALSE(server.isOpen());
    EXPECT_FALSE(server.channel->isOpen());
    EXPECT_EQ(SocketAddress::ANY, server.localAddress());
    EXPECT_TRUE(selector.handles().isEmpty());
    EXPECT_FALSE(server.channel->sendTo(Binary("x"), loopbackAddress(1)));
}

TEST(UdpSocketChannelServerTest, BindsToAnyAddressAndSizesTheBuffers) {
    SocketEventSelector selector(0);
    UdpSocketChannelServer server(&selector, SocketAddress::ANY);
    ASSERT_TRUE(server.isOpen());
    EXPECT_NE(0, server.localAddress().port);
    EXPECT_EQ(1, selector.handles().count());
    int size = 0;
    socklen_t n = sizeof(size);
    getsockopt(selector.handles()[0], SOL_SOCKET, SO_RCVBUF, &size, &n);
    // At least, not equal: Linux reports twice the size that was asked for.
    EXPECT_GE(size, UdpSocketChannelServer::SOCKET_BUFFER_SIZE);
}

TEST_F(UdpSocketChannelTest, NullSocketAndFullSelector) {
    SocketEventSelector selector(0);
    UdpSocketChannel none(nullptr, &selector);
    EXPECT_FALSE(none.isOpen());
    EXPECT_EQ(0, none.events());
    struct Idle : qk::net::ISocketEventHandler {
        int events() override { return 0; }
        void onEvent(int) override {}
    } idle;
    // The numbers need not be real descriptors, because a handler that asks for no events is just
    // held in the table.
    for (int h = 0; h < SocketEventSelector::MAX_HANDLERS; ++h) {
        ASSERT_TRUE(selector.addEventHandler(100000 + h, &idle));
    }
    // With the table full the new socket cannot be registered, so the server ends up not open,
    // though its channel exists.
    UdpSocketChannelServer refused(&selector, loopbackAddress(0));
    ASSERT_NE(nullptr, refused.channel);
    EXPECT_FALSE(refused.isOpen());
}

} // namespace
