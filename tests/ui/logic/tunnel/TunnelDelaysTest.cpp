/*
 * Checks the texts and choices built from measured tunnel delays, where a negative number stands
 * for a failure and zero or more is a time in milliseconds. The address lists are made from the
 * same server records, with one entry per server in the same order.
 */
#include "ui/logic/tunnel/TunnelDelays.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

namespace {

using qk::core::Array;
using qk::test::toUtf8;
using qk::test::toUtf8List;

Array<int> delays(const std::vector<int>& values) {
    Array<int> out;
    for (int value : values) {
        out.append(value);
    }
    return out;
}

// -2 has its own text, and the other negative values tried, -1 and -7, share the connection
// failure. 0 is a real time and not a failure.
TEST(TunnelDelaysTest, CellsSayWhyOrHowFast) {
    const struct {
        int delay;
        const char* text;
    } cases[] = {{-2, "解析失败"}, {-1, "连接失败"}, {-7, "连接失败"},
                 {0, "0ms"},       {37, "37ms"},     {3000, "3000ms"}};
    for (const auto& c : cases) {
        EXPECT_EQ(toUtf8(TunnelDelays::cellText(c.delay)), c.text) << c.delay;
    }
    EXPECT_EQ(toUtf8(TunnelDelays::fastestText(12)), "12ms (最快)");
}

// The first of the smallest delays that connected; none when none did.
TEST(TunnelDelaysTest, TheFastestIsTheFirstSmallestThatConnected) {
    // In {-1, 0, -2} row 1 wins, since failures are passed over although they are smaller. In {5,
    // 3, 3} the tie goes to row 1, the earlier one. -1 means no row.
    const struct {
        std::vector<int> delays;
        int row;
    } cases[] = {
        {{}, -1},         {{-1, -2, -1}, -1}, {{7}, 0},          {{5, 3, 3}, 1},
        {{-1, 0, -2}, 1}, {{9, 4, 8, 4}, 1},  {{-2, 12, 11}, 2}, {{0, 0}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TunnelDelays::fastestRow(delays(c.delays)), c.row) << ::testing::PrintToString(c.delays);
    }
}

// The server's own address, and its public name with the same port.
TEST(TunnelDelaysTest, AddressesOfTheServersInTheirOrder) {
    Array<webtask::TunnelServer> servers;
    webtask::TunnelServer a;
    a.connect_host = u"10.0.0.1";
    a.domain = u"a.example";
    a.connect_port = 7000;
    servers.append(a);
    // An empty domain and port 0 still give an entry, ":0", so a position in either list keeps
    // pointing at the same server.
    webtask::TunnelServer b;
    b.connect_host = u"b-in.example";
    b.domain = u"";
    b.connect_port = 0;
    servers.append(b);
    EXPECT_EQ(toUtf8List(TunnelDelays::serverAddresses(servers)),
              (std::vector<std::string>{"10.0.0.1:7000", "b-in.example:0"}));
    EXPECT_EQ(toUtf8List(TunnelDelays::publicAddresses(servers)),
              (std::vector<std::string>{"a.example:7000", ":0"}));
    EXPECT_TRUE(TunnelDelays::serverAddresses({}).isEmpty());
}

} // namespace
