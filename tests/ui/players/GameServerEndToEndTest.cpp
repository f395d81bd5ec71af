// The console and players pages together with the fake game server: the
// server started from the console page, players joining over loopback
// connections (directly, and through the tunnel forward from a stand-in
// tunnel server), listed by the players page and kicked by a ban.

#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QMenu>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/ui/common/support/MenuDriver.h"
#include "tests/ui/common/support/UiTestSupport.h"
#include "tests/ui/logic/support/IpTable.h"
#include "tests/ui/support/GameClient.h"
#include "tests/ui/support/ServerPageFixture.h"
#include "tests/ui/support/WindowPages.h"
#include "tests/webtask/support/ApiStandIn.h"
#include "tests/webtask/support/FakeJava.h"
#include "tests/webtask/support/SandboxPaths.h"
#include "tests/webtask/support/StandInServer.h"
#include "tests/webtask/task/TaskTestSupport.h"
#include "ui/app/MainWindow.h"
#include "ui/console/ConsoleForm.h"
#include "ui/players/PlayerForm.h"
#include "util/Properties.h"

namespace {

using qk::test::GameClient;
using qk::test::ModalDriver;
using qk::test::tableRow;
using qk::test::toCoreString;
using qk::test::toUtf8;

// The whole window: its own ticks drive the console page.
class MainWindowGameServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_paths = std::make_unique<webtask::Paths>(
            qk::test::sandboxPaths(toCoreString(m_sandbox.path()), toCoreString(m_api.host())));
        ASSERT_TRUE(qk::test::makeSandboxFolders(*m_paths));
        const std::string java = qk::test::makeFakeJavaHome(m_sandbox.file("jre"), "port=0\n");
        m_sandbox.writeAt(toUtf8(m_paths->SERVER_DIR) + "/server.jar", "jar");
        qk::test::writeIpTable(m_sandbox, "iplib.txt");
        qk::util::Properties settings(m_paths->PROPERTIES_FILE);
        settings.set(u"java.path", toCoreString(java));
        settings.set(u"java.params.xmx", u"256");
        settings.set(u"jar.path", u"server.jar");
        m_window = std::make_unique<MainWindow>(nullptr, *m_paths);
        m_window->show();
    }
    template <typename T> T* child(const char* name) { return qk::test::namedChild<T>(m_window.get(), name); }
    bool consoleShows(const std::string& text) {
        return qk::test::consoleShows(m_window.get(), text, std::chrono::milliseconds(qk::test::HANG_MS));
    }

    qk::test::Sandbox m_sandbox;
    qk::test::ApiStandIn m_api;
    std::unique_ptr<webtask::Paths> m_paths;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(MainWindowGameServerTest, StartJoinListBanAndKick) {
    // Started from the console page's menu.
    ASSERT_TRUE(qk::test::startFromConsoleMenu(m_window.get()));
    ASSERT_TRUE(consoleShows("[控制台] 服务器已启动"));
    const int port = m_window->launcher().getPort();
    ASSERT_GT(port, 0);

    // A player joins over a loopback connection; no forward runs, so the
    // loopback address stands.
    GameClient steve;
    ASSERT_TRUE(steve.join(port, "Steve"));
    EXPECT_TRUE(qk::test::waitForUi([&] { return steve.has("tell - 欢迎您, Steve!\n"); }));
    auto* table = child<QTableWidget>("tabPlayer");
    ASSERT_TRUE(qk::test::waitForUi([&] { return !tableRow(table, "Steve").empty(); }));
    EXPECT_EQ(tableRow(table, "Steve"), (std::vector<std::string>{"Steve", "在线", "127.0.0.1", "本机", ""}));
    EXPECT_TRUE(consoleShows("[控制台] 玩家进入: Steve, IP: 127.0.0.1, 位置: 本机"));

    // Banning switched on and the name banned from the players page's menu.
    table->setCurrentCell(qk::test::tableRowIndex(table, "Steve"), 0);
    EXPECT_TRUE(qk::test::runContextMenu(
        table, QPoint(20, 40), [](QMenu* menu) { qk::test::chooseMenuAction(menu, "启用封禁功能"); }));
    {
        ModalDriver yes([](QWidget* dialog) { qk::test::clickChild(dialog, "btn_1"); });
        EXPECT_TRUE(qk::test::runContextMenu(
            table, QPoint(20, 40), [](QMenu* menu) { qk::test::chooseMenuAction(menu, "封禁: Steve"); }));
        EXPECT_TRUE(yes.fired());
    }
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("banned-players.txt")), "steve");

    // The next join is kicked.
    steve.close();
    ASSERT_TRUE(qk::test::waitForUi([&] { return tableRow(table, "Steve")[1].empty(); }));
    ASSERT_TRUE(steve.join(port, "Steve"));
    EXPECT_TRUE(qk::test::waitForUi([&] { return steve.has("kicked\n") && steve.isClosed(); }));
    EXPECT_TRUE(consoleShows("[控制台] 该名字(Steve)在封禁规则(steve)中，踢出对应玩家: Steve"));
    EXPECT_TRUE(consoleShows("Kicked Steve from the game"));
    ASSERT_TRUE(qk::test::waitForUi([&] { return tableRow(table, "Steve")[1].empty(); }));

    // Another player still gets in.
    GameClient alex;
    ASSERT_TRUE(alex.join(port, "Alex"));
    EXPECT_TRUE(qk::test::waitForUi([&] { return alex.has("tell - 欢迎您, Alex!\n"); }));
    // A kick would have been written on the join, before anything sent
    // after it, and the server answers in order: once a later line has
    // reached Alex, no kick is coming.
    m_window->sendCommand(toCoreString("tell Alex marker"));
    EXPECT_TRUE(qk::test::waitForUi([&] { return alex.has("tell marker\n"); }));
    EXPECT_FALSE(alex.has("kicked"));
}

// A player who comes through the tunnel is known by the peer address the
// tunnel server reported, and an address rule kicks them.
class PlayerFormTunnelTest : public qk::test::ServerPageFixture {
protected:
    PlayerFormTunnelTest() : ServerPageFixture(qk::test::shortTimings()) {}
    void SetUp() override {
        qk::test::writeIpTable(
            m_sandbox, "iplib.txt",
            {{"127.0.0.0", "127.255.255.255", "本机"}, {"203.0.113.0", "203.0.113.255", "测试网"}});
        m_console = std::make_unique<ConsoleForm>();
        m_console->init(m_host.get());
        m_host->setConsole(m_console.get());
        m_players = std::make_unique<PlayerForm>();
        m_players->init(m_host.get());
    }
    bool logged(const std::string& text) {
        return qk::test::waitForUi([&] {
            for (const std::string& line : m_host->logs()) {
                if (line == text) {
                    return true;
                }
            }
            return false;
        });
    }

    std::unique_ptr<ConsoleForm> m_console;
    std::unique_ptr<PlayerForm> m_players;
};

TEST_F(PlayerFormTunnelTest, ThePeerAddressOfTheTunnelNamesThePlayer) {
    useServer();
    set("console.ban.enabled", "true");
    m_sandbox.write("banned-ips.txt", "203.0.113.9\n");
    ASSERT_TRUE(m_console->launcherStart());
    ASSERT_TRUE(qk::test::consoleShows(m_console.get(), "服务器已启动",
                                       std::chrono::milliseconds(qk::test::HANG_MS)));
    const int port = m_host->launcher().getPort();
    ASSERT_GT(port, 0);

    qk::test::StandInServer tunnel;
    tunnel.answerBindAndPing();
    ASSERT_TRUE(m_host->gameForward().start(toCoreString(tunnel.address()), u"game-key-1", port));
    const int conn = tunnel.accept();
    ASSERT_GT(conn, 0);
    ASSERT_EQ(tunnel.expect(conn).cmd(), "bind");
    // Online: until the first ping's answer the forward lists no connection,
    // and a player who came meanwhile would be known by the relay's address.
    ASSERT_TRUE(qk::test::waitForUi([&] { return m_host->gameForward().delay() >= 0; }));

    // Two players of the internet reach the server through the relay.
    const struct {
        const char* cid;
        const char* peer;
        const char* name;
    } players[] = {{"1", "203.0.113.7:5000", "Alex"}, {"2", "203.0.113.9:6000", "Bob"}};
    for (const auto& p : players) {
        ASSERT_TRUE(tunnel.send(conn, {{"do", "channel_connect"}, {"cid", p.cid}, {"orig_addr", p.peer}}));
        const qk::test::StandInPackage ack = tunnel.expectSkipping(conn, {"ping", "channel_recv"});
        ASSERT_EQ(ack.cmd(), "channel_ack_connect");
        ASSERT_EQ(ack.get("connected"), "true");
        ASSERT_TRUE(tunnel.send(
            conn, {{"do", "channel_send"}, {"cid", p.cid}, {"buffer", std::string(p.name) + "\n"}}));
    }
    EXPECT_TRUE(logged("玩家进入: Alex, IP: 203.0.113.7, 位置: 测试网"));
    EXPECT_TRUE(logged("玩家进入: Bob, IP: 203.0.113.9, 位置: 测试网"));
    EXPECT_TRUE(logged("该IP(203.0.113.9)在封禁规则(203.0.113.9)中，踢出对应玩家: Bob"));
    auto* table = m_players->findChild<QTableWidget*>(QStringLiteral("tabPlayer"));
    ASSERT_TRUE(qk::test::waitForUi(
        [&] { return tableRow(table, "Bob").size() == 5 && tableRow(table, "Bob")[1].empty(); }));
    EXPECT_EQ(tableRow(table, "Alex"),
              (std::vector<std::string>{"Alex", "在线", "203.0.113.7", "测试网", ""}));
    EXPECT_EQ(tableRow(table, "Bob")[2], "203.0.113.9");
    m_host->gameForward().stop();
}

} // namespace
