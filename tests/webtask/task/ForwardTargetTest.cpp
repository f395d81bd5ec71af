/*
 * Checks how the text of a local address, together with the peer's address, becomes the IP address
 * and port that a forward connects to.
 */
#include "webtask/task/ForwardTarget.h"

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

using qk::net::IpAddress;
using qk::net::SocketAddress;

TEST(ForwardTargetTest, ParsesHostAndPortWithTheLoopbackRule) {
    struct Case {
        const char* local;
        unsigned int peer;
        // The first octet sits in the highest byte, so 0x7F000001 is 127.0.0.1.
        unsigned int ip;
        int port;
    } cases[] = {
        {"127.0.0.1:25565", 0xCB007107u, 0x7F000001u, 25565},
        {"loopback:25565", 0xC6336414u, 0x7FC63364u, 25565}, // 198.51.100.20 -> 127.198.51.100
        {"LoopBack:1", 0xCB007107u, 0x7FCB0071u, 1},         // 203.0.113.7 -> 127.203.0.113
        {"127.0.0.1", 0xCB007107u, 0x7F000001u, 0},
        {"", 0xCB007107u, 0, 0},
        {"10.1.2.3:70000", 0, 0x0A010203u, 70000 & 0xFFFF},
    };
    // A missing port gives 0, and one that is too large keeps its low 16 bits: 70000 - 65536 =
    // 4464.
    for (const Case& c : cases) {
        SocketAddress target =
            webtask::parseForwardTarget(qk::test::toCoreString(c.local), SocketAddress(IpAddress(c.peer), 9));
        EXPECT_EQ(target.ip.value, c.ip) << c.local;
        EXPECT_EQ(target.port, c.port) << c.local;
    }
}

TEST(ForwardTargetTest, LoopbackWithoutAPeerAddressIsNotTheRule) {
    // "loopback" is then an ordinary host name: the rule would give 127.0.0.0.
    IpAddress ip = webtask::resolveForwardTarget(u"loopback", SocketAddress(IpAddress(0u), 0));
    // Only this one value is ruled out, since what the name resolves to depends on the machine.
    EXPECT_NE(ip.value, 0x7F000000u);
}
