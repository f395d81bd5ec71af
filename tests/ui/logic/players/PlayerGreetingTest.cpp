/*
 * Checks the texts shown about a player: the welcome, the seven-line summary of the last session,
 * and the row of the player table. The cases build a Player from login, logout and total online
 * seconds, and look up its location in an address table written to the sandbox. Online state is
 * not stored as a flag but follows from comparing login with logout time.
 */
#include "ui/logic/players/PlayerGreeting.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/ui/logic/support/IpTable.h"
#include "ui/logic/players/PlayerRow.h"
#include "webtask/util/IpLib.h"

namespace {

using qk::core::DateTime;
using qk::test::toCoreString;
using qk::test::toUtf8;
using qk::test::toUtf8List;
using webtask::Player;

class PlayerGreetingTest : public qk::test::SandboxTest {
protected:
    // The sandbox belongs to the base class, so it exists before the table is written and m_ipLib
    // is built from its path.
    PlayerGreetingTest() : m_ipLib(toCoreString(qk::test::writeIpTable(m_sandbox, "iplib.txt"))) {}

    static Player steve(long long login, long long logout, long long online) {
        Player p;
        p.name = toCoreString("Steve");
        p.ip = qk::net::IpAddress(toCoreString("1.2.3.4"));
        p.login_time = DateTime(login);
        p.logout_time = DateTime(logout);
        p.online_time = online;
        return p;
    }

    webtask::IpLib m_ipLib;
};

TEST_F(PlayerGreetingTest, WelcomeAndTheSevenLinesOfTheLastSession) {
    EXPECT_EQ(toUtf8(PlayerGreeting::welcome(toCoreString("Steve"))), "- 欢迎您, Steve!");
    // The session lasts 1700003660 - 1700000000 = 3660 s, shown as 1 hour 1 minute; the total of
    // 90000 s is 86400 + 3600, shown as 1 day 1 hour.
    const Player before = steve(1700000000, 1700003660, 90000);
    EXPECT_EQ(toUtf8List(PlayerGreeting::lastSession(before, m_ipLib)),
              (std::vector<std::string>{
                  "- 上次登录提示",
                  "- 进入: " + toUtf8(DateTime(1700000000).toString()),
                  "- 退出: " + toUtf8(DateTime(1700003660).toString()),
                  "- 时长: 1小时1分钟",
                  "- 累计: 1天1小时",
                  "- 地址: 1.2.3.4",
                  "- 位置: 远方",
              }));
}

TEST_F(PlayerGreetingTest, TableRowOfAnOnlineAndAnOfflinePlayer) {
    // Login is 100 s after logout, so the player counts as online. The play time column shows the
    // stored total of 3660 s.
    const PlayerRow online = PlayerRow::of(steve(1700000100, 1700000000, 3660), m_ipLib);
    EXPECT_EQ(toUtf8(online.name), "Steve");
    EXPECT_EQ(toUtf8(online.status), "在线");
    EXPECT_EQ(toUtf8(online.ip), "1.2.3.4");
    EXPECT_EQ(toUtf8(online.location), "远方");
    EXPECT_EQ(toUtf8(online.playTime), "1小时1分钟");
    EXPECT_EQ(toUtf8(online.playTimeTip), "最近登录：" + toUtf8(DateTime(1700000100).toString()) +
                                              "\r\n最近退出：" + toUtf8(DateTime(1700000000).toString()));
    // Equal login and logout times count as offline, and a total of 0 gives an empty cell instead
    // of a zero duration.
    const PlayerRow offline = PlayerRow::of(steve(1700000000, 1700000000, 0), m_ipLib);
    EXPECT_TRUE(offline.status.isEmpty());
    EXPECT_TRUE(offline.playTime.isEmpty());
    // Column order: name, status, address, location, play time.
    const std::vector<std::string> columns = {"Steve", "", "1.2.3.4", "远方", ""};
    for (int i = 0; i < PlayerRow::COLUMNS; ++i) {
        EXPECT_EQ(toUtf8(offline.column(i)), columns[i]) << i;
    }
}

// An address the server printed as no IPv4 address is shown as printed,
// without a location (the table would give a neighbour's).
TEST_F(PlayerGreetingTest, AnAddressThatIsNoIpv4HasNoLocation) {
    for (const char* address : {"::1", "local"}) {
        Player p = steve(1700000000, 1700003660, 0);
        // Replaces the IPv4 address set by steve() with the printed text.
        p.setAddress(toCoreString(address));
        const PlayerRow row = PlayerRow::of(p, m_ipLib);
        EXPECT_EQ(toUtf8(row.ip), address);
        EXPECT_TRUE(row.location.isEmpty()) << address;
        const std::vector<std::string> lines = toUtf8List(PlayerGreeting::lastSession(p, m_ipLib));
        EXPECT_EQ(lines[5], std::string("- 地址: ") + address);
        // The label stays when the location is empty, so the summary keeps its seven lines.
        EXPECT_EQ(lines[6], "- 位置: ");
    }
}

} // namespace
