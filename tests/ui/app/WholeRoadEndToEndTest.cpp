// The whole road on one machine, through the program's own window: the
// stand-in account service and tunnel server up, the program logs in by
// itself with the remembered account, installs a server package through the
// upgrader, starts the fake game server from the console page, opens the
// tunnel, and a player joining through the tunnel server's public port is
// listed by the players page with the address the tunnel server saw.

#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "tests/core/ScopedEnv.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/ui/common/support/UiTestSupport.h"
#include "tests/ui/logic/support/IpTable.h"
#include "tests/ui/support/GameClient.h"
#include "tests/ui/support/MainWindowAccess.h"
#include "tests/ui/support/WindowPages.h"
#include "tests/webtask/support/ApiStandIn.h"
#include "tests/webtask/support/FakeJava.h"
#include "tests/webtask/support/SandboxPaths.h"
#include "tests/webtask/support/ServingTunnelStandIn.h"
#include "tests/webtask/support/UpgraderProgram.h"
#include "tests/webtask/support/ZipWriter.h"
#include "ui/app/MainWindow.h"
#include "util/Properties.h"
#include "webtask/util/DataProtection.h"
#include "webtask/util/RememberedPassword.h"

namespace {

using qk::test::ModalDriver;
using qk::test::Sandbox;
using qk::test::tableRow;
using qk::test::toCoreString;
using qk::test::toUtf8;

// The package the resource server offers, and the jar inside it.
const char* const PACKAGE = "[原版]1.7.10";
const char* const JAR = "minecraft_server.1.7.10.jar";
// The player's machine: another loopback address than the relay's, and a
// place of its own in the IP table.
const char* const PLAYER_ADDRESS = "127.0.0.2";

class MainWindowWholeRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(qk::test::upgraderProgram(), nullptr) << "the window tests are built with the Upgrader";
        ASSERT_GT(m_tunnel.tunnelPort(), 0) << m_tunnel.output() << m_tunnel.errors();
        m_paths = std::make_unique<webtask::Paths>(
            qk::test::sandboxPaths(toCoreString(m_sandbox.path()), toCoreString(m_api.host())));
        ASSERT_TRUE(qk::test::makeSandboxFolders(*m_paths));

        // The resource server's package index and the package itself.
        m_sandbox.write("res/servers/index.txt", std::string("[原版]1.7.10.zip\r\n"));
        qk::test::ZipWriter zip;
        zip.file(JAR, "fake server");
        zip.file("server.properties", "motd=A Minecraft Server\n");
        std::filesystem::create_directories(m_sandbox.file("res/servers"));
        ASSERT_TRUE(zip.save(m_sandbox.file(std::string("res/servers/") + PACKAGE + ".zip")));
        m_api.resources(m_sandbox.file("res"));
        // The account's lines lead to the serving tunnel server, and a new
        // forward's public port is the one it relays.
        m_api.set(
            "tunnel_servers",
            R"([{"id":1,"is_active":true,"caption":"本机测试线路","domain":"127.0.0.1","connect_host":"127.0.0.1","connect_port":)" +
                std::to_string(m_tunnel.tunnelPort()) + "}]");
        m_api.set("bind_port", std::to_string(m_tunnel.publicPort()));

        // The upgrader beside the program, closing its window at once.
        m_sandbox.writeAt(toUtf8(m_paths->UPGRADER_EXE), Sandbox::read(qk::test::upgraderProgram()), 0755);
        // The fake Java runtime; a heap size is set, so no heap probe runs.
        const std::string java = qk::test::makeFakeJavaHome(m_sandbox.file("jre"), "port=0\n");
        qk::util::Properties settings(m_paths->PROPERTIES_FILE);
        settings.set(u"java.path", toCoreString(java));
        settings.set(u"java.params.xmx", u"256");
        settings.set(u"tunnel.enabled", u"true");
        // The account remembered from an earlier run.
        qk::util::Properties user(m_paths->USER_PROPERTIES_FILE, true);
        user.set(u"user.name", u"demo");
        user.set(u"user.pwd", webtask::RememberedPassword::store(
                                  u"demo123", webtask::DataProtection(m_paths->PASSWORD_KEY_FILE)));
        qk::test::writeIpTable(m_sandbox, "iplib.txt",
                               {{"127.0.0.0", "127.0.0.1", "本机"},
                                {PLAYER_ADDRESS, PLAYER_ADDRESS, "远方玩家"},
                                {"127.0.0.3", "127.255.255.255", "本机"}});
        m_window = std::make_unique<MainWindow>(nullptr, *m_paths);
        m_window->show();
    }

    template <typename T> T* child(const char* name) { return qk::test::namedChild<T>(m_window.get(), name); }
    bool consoleShows(const std::string& text) {
        return qk::test::consoleShows(m_window.get(), text, std::chrono::milliseconds(qk::test::HANG_MS));
    }
    std::string tunnelStatus() { return child<QLabel>("labelForwardStatus")->text().toStdString(); }

    qk::test::ScopedEnv m_linger{"QK_UPGRADER_LINGER_MS", "0"};
    Sandbox m_sandbox;
    qk::test::ApiStandIn m_api;
    qk::test::ServingTunnelStandIn m_tunnel;
    std::unique_ptr<webtask::Paths> m_paths;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(MainWindowWholeRoadTest, LoginInstallStartTunnelAndAPlayerFromOutside) {
    // Every message box is noted and answered: a question with "是", the
    // others with "确定".
    std::vector<std::string> boxes;
    ModalDriver answer(
        [&boxes](QWidget* modal) {
            if (qstrcmp(modal->metaObject()->className(), "MessageDialog") != 0) {
                return;
            }
            boxes.push_back(modal->findChild<QLabel*>(QStringLiteral("labelCaption"))->text().toStdString() +
                            ": " +
                            modal->findChild<QLabel*>(QStringLiteral("labelInfo"))->text().toStdString());
            auto* yes = modal->findChild<QWidget*>(QStringLiteral("btn_1"));
            qk::test::clickChild(modal, yes->isVisible() ? "btn_1" : "btn_2");
        },
        std::chrono::milliseconds(120000), ModalDriver::Mode::EVERY);
    // The user's part in the program's own dialogs: the package chosen and
    // downloaded in the version dialog, the line in the tunnel server dialog.
    std::vector<std::string> dialogs;
    ModalDriver user(
        [&dialogs](QWidget* modal) {
            const std::string name = modal->metaObject()->className();
            if (name == "VersionInstallDialog") {
                dialogs.push_back(name);
                auto* types = modal->findChild<QListWidget*>(QStringLiteral("listType"));
                types->setCurrentItem(types->findItems(QStringLiteral("原版"), Qt::MatchExactly).value(0));
                auto* table = modal->findChild<QTableWidget*>(QStringLiteral("tabVersion"));
                table->setCurrentItem(
                    table->findItems(QString::fromUtf8(PACKAGE), Qt::MatchExactly).value(0));
                qk::test::clickChild(modal, "btnDownload");
            } else if (name == "LoginDialog") {
                dialogs.push_back(name);
            } else if (name == "TunnelServerDialog") {
                dialogs.push_back(name);
                auto* table = modal->findChild<QTableWidget*>(QStringLiteral("tabTunnelServer"));
                table->selectRow(0);
                qk::test::clickChild(modal, "btnOK");
            }
        },
        std::chrono::milliseconds(120000), ModalDriver::Mode::EVERY);

    // The first tick: no server chosen, so the version dialog; then the
    // remembered account logs in by itself. The next tick is the login edge.
    MainWindowTestAccess::tick(*m_window);
    EXPECT_EQ(toUtf8(m_window->client().getAppProperties().get(u"jar.path")), JAR);
    EXPECT_EQ(Sandbox::read(toUtf8(m_paths->SERVER_DIR) + "/" + JAR), "fake server");
    ASSERT_TRUE(m_window->isLoggedIn());
    MainWindowTestAccess::tick(*m_window);
    EXPECT_EQ(child<QLabel>("labelAccountName")->text(), QStringLiteral("demo"));
    EXPECT_FALSE(child<QWidget>("widgetTunnel")->isHidden());
    EXPECT_TRUE(child<QCheckBox>("checkBoxActiveTunnel")->isChecked());
    EXPECT_EQ(child<QLabel>("labelForwardCaption")->text(), QStringLiteral("未选择线路"));

    // The first line is chosen on the tunnel page.
    qk::test::clickChild(m_window.get(), "btnChangeForward");
    const std::string address = "127.0.0.1:" + std::to_string(m_tunnel.publicPort());
    EXPECT_EQ(child<QLineEdit>("editForwardBindAddr")->text().toStdString(), address);
    EXPECT_EQ(child<QLabel>("labelForwardCaption")->text(), QStringLiteral("本机测试线路"));

    // The game server started from the console page's menu.
    ASSERT_TRUE(qk::test::startFromConsoleMenu(m_window.get()));
    ASSERT_TRUE(consoleShows("[控制台] 服务器已启动"));

    // The window's own ticks open the tunnel once the server listens.
    ASSERT_TRUE(qk::test::waitForUi([this] { return m_tunnel.says("bind accepted", 0); }))
        << m_tunnel.output() << tunnelStatus();
    EXPECT_TRUE(consoleShows("[控制台] 公网地址：" + address));
    ASSERT_TRUE(qk::test::waitForUi(
        [this] {
            const std::string status = tunnelStatus();
            return status.size() > 2 && status.compare(status.size() - 2, 2, "ms") == 0;
        },
        std::chrono::milliseconds(60000)))
        << tunnelStatus();

    // The address is copied and given to a friend on another machine.
    qk::test::clickChild(m_window.get(), "btnCopyForwardBindAddr");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), address);
    qk::test::GameClient alex;
    ASSERT_TRUE(alex.join(m_tunnel.publicPort(), "Alex", PLAYER_ADDRESS));
    EXPECT_TRUE(qk::test::waitForUi([&] { return alex.has("tell - 欢迎您, Alex!\n"); }))
        << alex.received() << m_tunnel.output();
    EXPECT_TRUE(
        consoleShows(std::string("[控制台] 玩家进入: Alex, IP: ") + PLAYER_ADDRESS + ", 位置: 远方玩家"));
    auto* players = child<QTableWidget>("tabPlayer");
    ASSERT_TRUE(qk::test::waitForUi([&] { return !tableRow(players, "Alex").empty(); }));
    EXPECT_EQ(tableRow(players, "Alex"),
              (std::vector<std::string>{"Alex", "在线", PLAYER_ADDRESS, "远方玩家", ""}));

    EXPECT_EQ(dialogs,
              (std::vector<std::string>{"VersionInstallDialog", "LoginDialog", "TunnelServerDialog"}));
    EXPECT_EQ(boxes, (std::vector<std::string>{"安装: 服务端已下载完成，是否现在安装？",
                                               "完成: 服务端已成功安装！", "提示: 登录成功"}));
}

} // namespace
