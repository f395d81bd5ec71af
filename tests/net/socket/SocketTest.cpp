/*
 * Drives Socket against real kernel descriptors on loopback, and checks what the class reports
 * beside what fcntl, getsockopt and raw peer calls say about the same descriptor. The stream tests
 * mostly start from connectedPair(), whose "ours" end is the Socket under test and whose "peer"
 * end is a plain descriptor used to send, read or close from outside. Calls that depend on the
 * other side come after a bounded wait(), so lost data shows up as a failed assertion and not as a
 * hang. The last test stands apart: it checks that initNetwork() raises the process-wide
 * descriptor limit.
 */
#include "net/socket/Socket.h"

#include <string>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "net/socket/NetworkInit.h"
#include "tests/net/SocketPair.h"

#include <sys/resource.h>

namespace {

using qk::core::Binary;
using qk::net::IpAddress;
using qk::net::Socket;
using qk::net::SocketAddress;
using namespace qk::test;

TEST(SocketTest, InvalidSocketFailsEverything) {
    Socket s;
    Binary data("abc");
    Binary buffer(8, '\0');
    SocketAddress from;
    EXPECT_FALSE(s.isValid());
    EXPECT_EQ(-1, s.handle());
    EXPECT_FALSE(s.isBlocking());
    EXPECT_FALSE(s.connect(loopbackAddress(1)));
    EXPECT_FALSE(s.bind(SocketAddress::ANY));
    EXPECT_FALSE(s.listen());
    EXPECT_EQ(-1, s.shutdown(0));
    EXPECT_FALSE(s.setLinger(true, 0));
    EXPECT_FALSE(s.setBlocking(false));
    // An invalid socket counts as being in error, so a caller that checks only hasError() after a
    // connect still sees the failure.
    EXPECT_TRUE(s.hasError());
    EXPECT_EQ(-1, s.send(data, 0, 3));
    EXPECT_EQ(-1, s.recv(&buffer, 0, 8));
    EXPECT_EQ(-1, s.sendTo(data, 0, 3, loopbackAddress(1)));
    EXPECT_EQ(-1, s.recvFrom(&buffer, 0, 8, &from));
    EXPECT_EQ(SocketAddress::ANY, s.localAddress());
    EXPECT_EQ(SocketAddress::ANY, s.remoteAddress());
    EXPECT_FALSE(s.setNoDelay(true));
    EXPECT_FALSE(s.wait(true, true, true, 0));
    EXPECT_FALSE(Socket::INVALID.isValid());
    EXPECT_FALSE(Socket(Socket::NONE).isValid());
    // A type number that names no socket kind gives an invalid socket, just as NONE does.
    EXPECT_FALSE(Socket(7).isValid());
}

TEST(SocketTest, NewSocketsAreBlockingAndCloseOnExec) {
    Socket tcp(Socket::TCP);
    Socket udp(Socket::UDP);
    ASSERT_TRUE(tcp.isValid());
    ASSERT_TRUE(udp.isValid());
    EXPECT_TRUE(tcp.isBlocking());
    EXPECT_NE(0, fcntl(tcp.handle(), F_GETFD) & FD_CLOEXEC);
    EXPECT_NE(0, fcntl(udp.handle(), F_GETFD) & FD_CLOEXEC);
    // The kernel's own flag is read beside isBlocking(), here and after the change below, so the
    // object's answer and the descriptor cannot drift apart unnoticed.
    EXPECT_EQ(0, fcntl(tcp.handle(), F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(tcp.setBlocking(false));
    EXPECT_FALSE(tcp.isBlocking());
    EXPECT_NE(0, fcntl(tcp.handle(), F_GETFL) & O_NONBLOCK);
}

TEST(SocketTest, MoveAndSwapCarryHandleAndFlag) {
    Socket a(Socket::TCP);
    int h = a.handle();
    a.setBlocking(false);
    Socket b(std::move(a));
    EXPECT_FALSE(a.isValid());
    EXPECT_EQ(h, b.handle());
    EXPECT_FALSE(b.isBlocking());
    Socket c(Socket::UDP);
    int hc = c.handle();
    // Move assignment exchanges the two sockets: c takes over h, and b is left holding c's old UDP
    // descriptor, still open. The blocking flag travels with the handle, so b reports blocking
    // again afterwards.
    c = std::move(b);
    EXPECT_EQ(h, c.handle());
    EXPECT_EQ(hc, b.handle());
    EXPECT_TRUE(b.isBlocking());
    b.swap(c);
    EXPECT_EQ(h, b.handle());
    EXPECT_EQ(hc, c.handle());
}

TEST(SocketTest, DestructorClosesTheDescriptor) {
    int h;
    {
        Socket s(Socket::TCP);
        h = s.handle();
        ASSERT_NE(-1, fcntl(h, F_GETFD));
    }
    // fcntl fails on a closed number. Nothing may open a descriptor between the end of the block
    // and this line, because the kernel hands out the lowest free number and would make h valid
    // again.
    EXPECT_EQ(-1, fcntl(h, F_GETFD));
}

TEST(SocketTest, NonBlockingConnectIsUnderWayAndAcceptTakesTheFlag) {
    Socket listener(Socket::TCP);
    ASSERT_TRUE(listener.setReuseAddress(true));
    // Port 0 lets the kernel choose a free port, which localAddress() then reads back, so tests
    // running side by side do not collide.
    ASSERT_TRUE(listener.bind(loopbackAddress(0)));
    ASSERT_TRUE(listener.listen());
    uint16_t port = listener.localAddress().port;
    ASSERT_NE(0, port);
    EXPECT_EQ(LOOPBACK, listener.localAddress().ip.value);

    Socket client(Socket::TCP);
    ASSERT_TRUE(client.setBlocking(false));
    // True means only that the attempt has started or is already done. Writability marks its end,
    // for failure as well as success, so hasError() has to be asked after the wait.
    EXPECT_TRUE(client.connect(loopbackAddress(port)));
    EXPECT_TRUE(client.wait(false, true, false, 2000));
    EXPECT_FALSE(client.hasError());

    Socket occupied(Socket::TCP);
    int before = occupied.handle();
    // Waiting first makes sure a connection is pending, so the two refusals below come from the
    // argument and not from an empty queue. They must leave that connection queued, because the
    // later accept takes it.
    ASSERT_TRUE(listener.wait(true, false, false, 2000));
    EXPECT_FALSE(listener.accept(&occupied));
    EXPECT_EQ(before, occupied.handle());
    EXPECT_FALSE(listener.accept(nullptr));

    // On Linux an accepted descriptor does not inherit O_NONBLOCK from its listener, so the flag
    // found on the accepted socket must have been set by accept() itself.
    listener.setBlocking(false);
    Socket accepted;
    ASSERT_TRUE(listener.accept(&accepted));
    EXPECT_FALSE(accepted.isBlocking());
    EXPECT_NE(0, fcntl(accepted.handle(), F_GETFL) & O_NONBLOCK);
    EXPECT_NE(0, fcntl(accepted.handle(), F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(client.localAddress(), accepted.remoteAddress());
    EXPECT_EQ(client.remoteAddress(), accepted.localAddress());
    // Nothing pending any more: a non-blocking accept fails at once.
    Socket none;
    EXPECT_FALSE(listener.accept(&none));
}

TEST(SocketTest, ByteRangesAreCheckedBeforeAnyCall) {
    SocketPair pair = connectedPair();
    ASSERT_TRUE(pair.ours.isValid());
    Binary data("hello");
    // Bad ranges for five bytes: negative position, negative length, one byte too many, a start at
    // the end with a byte wanted, a start past the end, and a sum that overflows. For the last, 3
    // + 0x7FFFFFFF does not fit an int, so a plain pos + len <= length test could wrap round and
    // let it through.
    struct Range {
        int pos, len;
    } bad[] = {{-1, 1}, {0, -1}, {0, 6}, {5, 1}, {6, 0}, {3, 0x7FFFFFFF}};
    for (const Range& r : bad) {
        EXPECT_EQ(-1, pair.ours.send(data, r.pos, r.len)) << r.pos << "," << r.len;
        Binary buffer(5, '\0');
        EXPECT_EQ(-1, pair.ours.recv(&buffer, r.pos, r.len));
    }
    EXPECT_EQ(-1, pair.ours.recv(nullptr, 0, 1));
    EXPECT_FALSE(readable(pair.peer.get(), 50)); // nothing was sent
    EXPECT_EQ(3, pair.ours.send(data, 1, 3));
    EXPECT_EQ("ell", rawRead(pair.peer.get(), 3, 1000));
    // Position 5 is the end of the data and still valid for zero bytes, unlike {6, 0} above.
    EXPECT_EQ(0, pair.ours.send(data, 5, 0));

    rawSendAll(pair.peer.get(), "xyz");
    Binary buffer(10, '-');
    ASSERT_TRUE(pair.ours.wait(true, false, false, 1000));
    // Six bytes are offered from offset 4 but three have arrived, so only offsets 4 to 6 change
    // and the dashes on both sides stay.
    EXPECT_EQ(3, pair.ours.recv(&buffer, 4, 6));
    EXPECT_EQ(std::string("----xyz---"), std::string(buffer.data(), 10));
}

TEST(SocketTest, RecvSeesTheEndAndNoProgressIsTransient) {
    SocketPair pair = connectedPair();
    pair.ours.setBlocking(false);
    Binary buffer(4, '\0');
    EXPECT_EQ(-1, pair.ours.recv(&buffer, 0, 4));
    // Tells "try again later" from a real failure: both return -1 from recv(), so a caller has to
    // ask this before giving up the connection.
    EXPECT_TRUE(pair.ours.lastFailureTransient());
    EXPECT_FALSE(pair.ours.wait(true, false, false, 0));
    pair.peer.reset();
    ASSERT_TRUE(pair.ours.wait(true, false, false, 1000));
    // 0 is the orderly end of the stream, and it also clears the transient state left by the
    // failed recv() above.
    EXPECT_EQ(0, pair.ours.recv(&buffer, 0, 4));
    EXPECT_FALSE(pair.ours.lastFailureTransient());
}

TEST(SocketTest, ShutdownNumbersKeepTheirMeaning) {
    // 0 stops sending: the peer reads the end.
    SocketPair a = connectedPair();
    // These numbers are not those of the system's shutdown(), where 0 (SHUT_RD) stops receiving
    // and 1 (SHUT_WR) stops sending. Passing the argument straight through would swap the two.
    EXPECT_EQ(0, a.ours.shutdown(0));
    int last = 1;
    rawRead(a.peer.get(), 10, 1000, &last);
    EXPECT_EQ(0, last);
    // 1 stops receiving: our side reads the end at once, the peer can still
    // read what we send.
    SocketPair b = connectedPair();
    EXPECT_EQ(0, b.ours.shutdown(1));
    Binary buffer(4, '\0');
    ASSERT_TRUE(b.ours.wait(true, false, false, 1000));
    EXPECT_EQ(0, b.ours.recv(&buffer, 0, 4));
    EXPECT_EQ(2, b.ours.send(Binary("ok"), 0, 2));
    EXPECT_EQ("ok", rawRead(b.peer.get(), 2, 1000));
}

TEST(SocketTest, LingerZeroMakesTheCloseAReset) {
    SocketPair pair = connectedPair();
    // Linger on with zero seconds makes close() drop the connection with a reset in place of the
    // normal end.
    ASSERT_TRUE(pair.ours.setLinger(true, 0));
    {
        Socket gone;
        // The swap moves the descriptor into the inner scope, whose end closes it while the pair
        // itself lives on.
        gone.swap(pair.ours);
    }
    int last = 1;
    int error = 0;
    rawRead(pair.peer.get(), 10, 1000, &last, &error);
    EXPECT_EQ(-1, last);
    EXPECT_EQ(ECONNRESET, error);
}

TEST(SocketTest, SendToAPeerThatWentAwayFailsWithoutSignal) {
    SocketPair pair = connectedPair();
    pair.peer.reset();
    Binary data(65536, 'p');
    // The first send may still be accepted; a later one fails with EPIPE or
    // ECONNRESET, and the process lives on.
    int r = 0;
    // The peer's reset needs time to come back, so sends are repeated, at most 50 times. A SIGPIPE
    // raised here would by default end the whole test process.
    for (int i = 0; i < 50 && r >= 0; ++i) {
        r = pair.ours.send(data, 0, data.length());
    }
    EXPECT_EQ(-1, r);
    EXPECT_FALSE(pair.ours.lastFailureTransient());
}

TEST(SocketTest, UdpDatagramsIncludingTheEmptyOne) {
    Socket a(Socket::UDP);
    ASSERT_TRUE(a.bind(loopbackAddress(0)));
    Fd peer = rawUdp();
    sockaddr_in to = loopback(a.localAddress().port);
    ASSERT_EQ(3, sendto(peer.get(), "abc", 3, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)));
    ASSERT_EQ(0, sendto(peer.get(), "", 0, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)));
    Binary buffer(100, '\0');
    SocketAddress from;
    ASSERT_TRUE(a.wait(true, false, false, 1000));
    EXPECT_EQ(3, a.recvFrom(&buffer, 0, 100, &from));
    EXPECT_EQ(loopbackAddress(portOf(peer.get())), from);
    SocketAddress from2;
    ASSERT_TRUE(a.wait(true, false, false, 1000));
    // For a datagram socket 0 is an empty datagram and not an end; the sender's address is filled
    // in all the same.
    EXPECT_EQ(0, a.recvFrom(&buffer, 0, 100, &from2));
    EXPECT_EQ(from, from2);
    // Both directions, the empty datagram too.
    EXPECT_EQ(0, a.sendTo(Binary(), 0, 0, from));
    EXPECT_EQ(2, a.sendTo(Binary("hi"), 0, 2, from));
    char got[8];
    // The raw recv() below would block for good on a lost datagram, so readability is asserted
    // first.
    ASSERT_TRUE(readable(peer.get(), 1000));
    EXPECT_EQ(0, recv(peer.get(), got, sizeof(got), 0));
    ASSERT_TRUE(readable(peer.get(), 1000));
    EXPECT_EQ(2, recv(peer.get(), got, sizeof(got), 0));
    // Nothing waiting, non-blocking: no progress, "from" untouched.
    a.setBlocking(false);
    SocketAddress untouched(IpAddress(9u), 9);
    EXPECT_EQ(-1, a.recvFrom(&buffer, 0, 100, &untouched));
    EXPECT_TRUE(a.lastFailureTransient());
    EXPECT_EQ(SocketAddress(IpAddress(9u), 9), untouched);
}

TEST(SocketTest, OptionsApplyToTheDescriptor) {
    Socket s(Socket::TCP);
    EXPECT_TRUE(s.setNoDelay(true));
    int v = 0;
    socklen_t n = sizeof(v);
    getsockopt(s.handle(), IPPROTO_TCP, TCP_NODELAY, &v, &n);
    EXPECT_EQ(1, v);
    EXPECT_TRUE(s.setRecvBufferSize(65536));
    EXPECT_TRUE(s.setSendBufferSize(65536));
    EXPECT_TRUE(s.setRecvTimeout(1500));
    timeval tv = {};
    n = sizeof(tv);
    getsockopt(s.handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, &n);
    // 1500 ms has to be split for timeval: 1 second and 500000 microseconds.
    EXPECT_EQ(1, tv.tv_sec);
    EXPECT_EQ(500000, tv.tv_usec);
    EXPECT_TRUE(s.setSendTimeout(250));
    EXPECT_TRUE(s.setReuseAddress(true));
    EXPECT_FALSE(s.hasError());
}

TEST(SocketTest, WaitTimesOutAndSeesReadiness) {
    SocketPair pair = connectedPair();
    EXPECT_FALSE(pair.ours.wait(true, false, false, 20));
    EXPECT_TRUE(pair.ours.wait(false, true, false, 0));
    // One ready condition among those asked for is enough: nothing can be read yet, but the socket
    // is writable.
    EXPECT_TRUE(pair.ours.wait(true, true, false, 0));
    rawSendAll(pair.peer.get(), "r");
    // A negative time-out waits without limit, so it is used only after a byte has been sent.
    EXPECT_TRUE(pair.ours.wait(true, false, false, -1));
}

TEST(NetworkInitTest, RaisesTheDescriptorLimit) {
    rlimit before = {};
    getrlimit(RLIMIT_NOFILE, &before);
    int limit = qk::net::initNetwork();
    rlimit after = {};
    getrlimit(RLIMIT_NOFILE, &after);
    EXPECT_EQ(static_cast<rlim_t>(limit), after.rlim_cur);
    // The limit must reach 65536 or, where the hard limit is lower, that hard limit: with a hard
    // limit of 4096 the floor is 4096. The next check keeps a soft limit that was already higher
    // from being lowered.
    rlim_t floor = after.rlim_max < 65536 ? after.rlim_max : 65536;
    EXPECT_GE(after.rlim_cur, floor);
    EXPECT_GE(after.rlim_cur, before.rlim_cur);
    EXPECT_EQ(limit, qk::net::initNetwork());
}

} // namespace
