/*
 * Checks how a player's real address is found when the server logs a loopback address because the
 * connection came through a local forwarder. isLoopback tells whether a lookup makes sense; peerIp
 * then searches the forwarded connections for the logged local end and returns the peer's address
 * without its port, or the given fallback.
 */
#include "ui/logic/players/RelayedAddress.h"

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

namespace {

using qk::core::Array;
using qk::net::IpAddress;
using qk::net::SocketAddress;
using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::ForwardConnection;

ForwardConnection connection(const char* local, uint16_t localPort, const char* peer, uint16_t peerPort) {
    ForwardConnection c;
    c.protocol = u"TCP";
    c.localAddress = SocketAddress(IpAddress(toCoreString(local)), localPort);
    c.peerAddress = SocketAddress(IpAddress(toCoreString(peer)), peerPort);
    return c;
}

TEST(RelayedAddressTest, LoopbackTest) {
    // The text must start with "127." including the dot, with or without a port. The IPv6 loopback
    // does not count.
    EXPECT_TRUE(RelayedAddress::isLoopback(toCoreString("127.0.0.1:50123")));
    EXPECT_TRUE(RelayedAddress::isLoopback(toCoreString("127.1.2.3")));
    EXPECT_FALSE(RelayedAddress::isLoopback(toCoreString("1.2.3.4:5")));
    EXPECT_FALSE(RelayedAddress::isLoopback(toCoreString("127")));
    EXPECT_FALSE(RelayedAddress::isLoopback(toCoreString("[::1]:5")));
}

TEST(RelayedAddressTest, TheConnectionWithTheLoggedLocalEndGivesThePeer) {
    Array<ForwardConnection> list;
    list.append(connection("127.0.0.1", 50000, "5.6.7.8", 1000));
    list.append(connection("127.0.0.1", 50123, "1.2.3.4", 2000));
    // The list is captured by reference, so the connection appended further down is seen by later
    // calls.
    const auto peer = [&](const char* address) {
        return toUtf8(RelayedAddress::peerIp(toCoreString(address), toCoreString("127.0.0.1"), list));
    };
    EXPECT_EQ(peer("127.0.0.1:50123"), "1.2.3.4");
    EXPECT_EQ(peer("127.0.0.1:50000"), "5.6.7.8");
    // Exact text only: another port or no port is no match.
    EXPECT_EQ(peer("127.0.0.1:5012"), "127.0.0.1");
    EXPECT_EQ(peer("127.0.0.1"), "127.0.0.1");
    // With no connections at all the second argument comes back unchanged.
    EXPECT_EQ(toUtf8(RelayedAddress::peerIp(toCoreString("127.0.0.1:50123"), toCoreString("127.0.0.1"), {})),
              "127.0.0.1");
    // The last match wins.
    list.append(connection("127.0.0.1", 50123, "9.9.9.9", 3000));
    EXPECT_EQ(peer("127.0.0.1:50123"), "9.9.9.9");
}

} // namespace
