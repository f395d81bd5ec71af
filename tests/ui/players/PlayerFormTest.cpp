#include "ui/players/PlayerForm.h"

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "core/DateTime.h"
#include "core/File.h"
#include "tests/ui/common/support/MenuDriver.h"
#include "tests/ui/common/support/UiTestSupport.h"
#include "tests/ui/logic/support/IpTable.h"
#include "tests/ui/support/ServerPageFixture.h"
#include "ui/logic/app/ListenerHub.h"
#include "webtask/model/PlayerRepository.h"
#include "webtask/service/McServerLaunchService.h"

namespace {

using qk::core::DateTime;
using qk::test::ModalDriver;
using qk::test::Sandbox;
using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::Player;
using Notice = qk::test::TestPageHost::Notice;

const char* const PREFIX = "[12:00:00] [Server thread/INFO]: ";

std::string joinLine(const std::string& name, const std::string& address) {
    return PREFIX + name + "[/" + address + "] logged in with entity id 5 at (1.0, 64.0, 1.0)";
}
std::string leaveLine(const std::string& name) {
    return PREFIX + name + " lost connection: Disconnected";
}

class PlayerFormTest : public qk::test::ServerPageFixture {
protected:
    void SetUp() override {
        // The program folder is the sandbox.
        ASSERT_EQ(toUtf8(m_paths.APP_DIR), m_sandbox.path());
        qk::test::writeIpTable(m_sandbox, "iplib.txt");
    }
    // The page as the main window makes it; records written before stay.
    PlayerForm& page() {
        if (!m_page) {
            m_page = std::make_unique<PlayerForm>();
            m_page->init(m_host.get());
        }
        return *m_page;
    }
    void startServer() {
        useServer();
        webtask::McServerLaunchService service(&m_host->client());
        ASSERT_TRUE(service.start(&m_host->launcher())) << toUtf8(service.error());
    }
    void line(const std::string& text) { m_host->listeners().fireOutputLine(toCoreString(text)); }
    QTableWidget* table() { return page().findChild<QTableWidget*>(QStringLiteral("tabPlayer")); }
    std::vector<std::string> row(int r) {
        std::vector<std::string> out;
        for (int c = 0; c < table()->columnCount(); ++c) {
            out.push_back(table()->item(r, c)->text().toStdString());
        }
        return out;
    }
    Player stored(const std::string& name) {
        Player p;
        EXPECT_TRUE(webtask::PlayerRepository(m_paths.PLAYERS_DIR).load(toCoreString(name), &p)) << name;
        return p;
    }
    void save(const Player& p) { webtask::PlayerRepository(m_paths.PLAYERS_DIR).save(p.name, p); }
    // The commands the server has read once it answered the last one.
    std::vector<std::string> commandsAfter(const std::string& marker) {
        m_host->launcher().writeLine(toCoreString("say " + marker));
        EXPECT_TRUE(qk::test::waitFor([&] {
            const std::vector<std::string> all = serverCommands();
            return !all.empty() && all.back() == "say " + marker;
        }));
        std::vector<std::string> all = serverCommands();
        all.pop_back();
        return all;
    }
    // Right-clicks the table; act runs on the menu.
    void contextMenu(const std::function<void(QMenu*)>& act) {
        EXPECT_TRUE(qk::test::runContextMenu(table(), QPoint(20, 40), act));
    }

    std::unique_ptr<PlayerForm> m_page;
};

TEST_F(PlayerFormTest, FormHasItsNamesColumnsAndTableSettings) {
    EXPECT_EQ(page().objectName(), QStringLiteral("PlayerForm"));
    EXPECT_EQ(page().windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(page().size(), QSize(586, 301));
    QTableWidget* t = table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->geometry(), QRect(0, 0, 586, 301));
    EXPECT_TRUE(t->isEnabled());
    const std::vector<std::pair<std::string, int>> columns = {
        {"名字", 140}, {"状态", 50}, {"IP", 120}, {"位置", 150}, {"历史在线", 80}};
    ASSERT_EQ(t->columnCount(), 5);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(t->horizontalHeaderItem(c)->text().toStdString(), columns[c].first);
        if (c < 4) {
            EXPECT_EQ(t->columnWidth(c), columns[c].second) << c;
        }
    }
    EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(t->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(t->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(t->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    EXPECT_EQ(t->horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);
    EXPECT_FALSE(t->showGrid());
    EXPECT_EQ(t->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_FALSE(t->verticalHeader()->isVisible());
    EXPECT_EQ(t->verticalHeader()->defaultSectionSize(), 28);
    EXPECT_EQ(t->verticalHeader()->minimumSectionSize(), 28);
    EXPECT_FALSE(t->horizontalHeader()->highlightSections());
    EXPECT_EQ(t->horizontalHeader()->minimumSectionSize(), 40);
    EXPECT_TRUE(t->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(t->horizontalHeader()->defaultAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(page().findChild<QMenu*>()->actions().size(), 8);
}

// Players left online by a crash show offline after the next start, with
// their play time unchanged; online players come first. A record that cannot
// be read is left out and named in the console page.
TEST_F(PlayerFormTest, InitClosesSessionsLeftOpenAndListsEveryone) {
    Player crashed;
    crashed.name = toCoreString("Crashed");
    crashed.ip = qk::net::IpAddress(toCoreString("10.1.2.3"));
    crashed.login_time = DateTime(1700000000);
    crashed.logout_time = DateTime(1699990000);
    crashed.online_time = 3660;
    save(crashed);
    Player old = crashed;
    old.name = toCoreString("Old");
    old.ip = qk::net::IpAddress(toCoreString("1.2.3.9"));
    old.logout_time = DateTime(1700000100);
    old.online_time = 90000;
    save(old);
    const std::string broken = toUtf8(m_paths.PLAYERS_DIR) + "/Broken.json";
    m_sandbox.writeAt(broken, "{\"name\": \"Broken\"}");
    ASSERT_EQ(table()->rowCount(), 2);
    // The record left out is told in the console page.
    EXPECT_EQ(m_host->logs(), std::vector<std::string>{"记录文件无法读取，已跳过: " + broken});
    EXPECT_EQ(stored("Crashed").logout_time.seconds(), 1700000000);
    EXPECT_EQ(stored("Crashed").online_time, 3660);
    EXPECT_EQ(row(0), (std::vector<std::string>{"Crashed", "", "10.1.2.3", "局域网", "1小时1分钟"}));
    EXPECT_EQ(row(1), (std::vector<std::string>{"Old", "", "1.2.3.9", "远方", "1天1小时"}));
    EXPECT_EQ(table()->item(1, 4)->toolTip().toStdString(),
              "最近登录：" + toUtf8(DateTime(1700000000).toString()) + "\r\n最近退出：" +
                  toUtf8(DateTime(1700000100).toString()));

    line(joinLine("Old", "1.2.3.9:4000"));
    EXPECT_EQ(row(0)[0], "Old");
    EXPECT_EQ(row(0)[1], "在线");
}

// The first join greets; a later one also tells the last session when the
// setting asks for it.
TEST_F(PlayerFormTest, JoinsAreLoggedRecordedAndGreeted) {
    startServer();
    page();
    line(joinLine("Steve", "1.2.3.4:50123"));
    EXPECT_EQ(m_host->logs(), std::vector<std::string>{"玩家进入: Steve, IP: 1.2.3.4, 位置: 远方"});
    const Player first = stored("Steve");
    EXPECT_EQ(toUtf8(first.ip.toString()), "1.2.3.4");
    EXPECT_LT(first.logout_time.seconds(), first.login_time.seconds());
    EXPECT_EQ(row(0), (std::vector<std::string>{"Steve", "在线", "1.2.3.4", "远方", ""}));
    EXPECT_EQ(commandsAfter("one"), std::vector<std::string>{"tell Steve - 欢迎您, Steve!"});

    line(leaveLine("Steve"));
    EXPECT_EQ(m_host->logs().back(), "玩家退出: Steve");
    EXPECT_EQ(row(0)[1], "");
    // Without the setting: only the welcome.
    line(joinLine("Steve", "10.0.0.7:1"));
    const Player before = stored("Steve");
    line(leaveLine("Steve"));
    set("console.show_last_enter", "TRUE");
    line(joinLine("Steve", "1.2.3.5:2"));
    const std::vector<std::string> sent = commandsAfter("two");
    ASSERT_EQ(sent.size(), 11u);
    EXPECT_EQ(sent[1], "say one");
    EXPECT_EQ(sent[2], "tell Steve - 欢迎您, Steve!");
    EXPECT_EQ(sent[3], "tell Steve - 欢迎您, Steve!");
    EXPECT_EQ(sent[4], "tell Steve - 上次登录提示");
    EXPECT_EQ(sent[5], "tell Steve - 进入: " + toUtf8(before.login_time.toString()));
    EXPECT_EQ(sent[6], "tell Steve - 退出: " + toUtf8(stored("Steve").logout_time.toString()));
    EXPECT_EQ(sent[7].rfind("tell Steve - 时长: ", 0), 0u);
    EXPECT_EQ(sent[8], "tell Steve - 累计: ");
    EXPECT_EQ(sent[9], "tell Steve - 地址: 10.0.0.7");
    EXPECT_EQ(sent[10], "tell Steve - 位置: 局域网");
    EXPECT_EQ(toUtf8(stored("Steve").ip.toString()), "1.2.3.5");
}

TEST_F(PlayerFormTest, LeavesEndSessionsAndCreditThemOnce) {
    Player steve;
    steve.name = toCoreString("Steve");
    steve.login_time = DateTime(DateTime::now().seconds() - 120);
    steve.logout_time = DateTime(steve.login_time.seconds() - 1000);
    save(steve);
    page();
    // Loaded online, so closed without credit; a join makes it online again.
    line(joinLine("Steve", "1.2.3.4:1"));
    const long long login = stored("Steve").login_time.seconds();
    // The same text without "]: " is no leave.
    line("Steve lost connection: Disconnected");
    EXPECT_TRUE(stored("Steve").logout_time.seconds() < login);
    line(leaveLine("Steve"));
    const Player left = stored("Steve");
    EXPECT_GE(left.logout_time.seconds(), login);
    EXPECT_EQ(left.online_time, left.logout_time.seconds() - login);
    // A second leave line credits nothing and rewrites nothing.
    line(leaveLine("Steve"));
    EXPECT_EQ(stored("Steve"), left);
    line(leaveLine("Nobody"));
    EXPECT_EQ(m_host->logs().back(), "玩家退出: Nobody");
    EXPECT_FALSE(qk::core::File::exists(m_paths.PLAYERS_DIR + u"/Nobody.json"));
}

TEST_F(PlayerFormTest, ALeaveAndARejoinWithinOneSecondLeaveThePlayerOnline) {
    page();
    line(joinLine("Steve", "1.2.3.4:1"));
    line(leaveLine("Steve"));
    line(joinLine("Steve", "1.2.3.4:2"));
    EXPECT_TRUE(stored("Steve").logout_time.seconds() < stored("Steve").login_time.seconds());
    EXPECT_EQ(row(0)[1], "在线");
}

// A name the server prints but no player can have: the line is logged and
// nothing else happens (no record, no "tell", no "kick").
TEST_F(PlayerFormTest, ImplausibleNamesAreOnlyLogged) {
    startServer();
    set("console.ban.enabled", "true");
    m_sandbox.write("banned-players.txt", "*");
    page();
    const std::vector<std::string> names = {"x\rop Evil", "<Bob> Steve", "Ste ve", std::string("a\x01", 2),
                                            "@a"};
    for (const std::string& name : names) {
        line(joinLine(name, "1.2.3.4:5"));
        line(leaveLine(name));
    }
    EXPECT_EQ(m_host->logs().size(), 2 * names.size());
    EXPECT_EQ(m_host->logs()[0], "玩家进入: x\rop Evil, IP: 1.2.3.4, 位置: 远方");
    EXPECT_EQ(table()->rowCount(), 0);
    qk::core::Array<qk::core::String> files;
    webtask::PlayerRepository(m_paths.PLAYERS_DIR).listNames(&files);
    EXPECT_TRUE(files.isEmpty());
    EXPECT_TRUE(commandsAfter("done").empty());
}

// With banning on, a join that matches is kicked: by the name rule when
// both match, with one log line and one kick.
TEST_F(PlayerFormTest, BansAreEnforcedOnJoin) {
    startServer();
    m_sandbox.write("banned-players.txt", "abc\r\n\r\ngrief*\r\n");
    m_sandbox.write("banned-ips.txt", "6.6.*.*\n");
    page();
    line(joinLine("GrieferX", "1.2.3.4:1"));
    EXPECT_EQ(m_host->logs().size(), 1u);
    EXPECT_EQ(commandsAfter("off"), std::vector<std::string>{"tell GrieferX - 欢迎您, GrieferX!"});

    set("console.ban.enabled", "true");
    line(joinLine("GrieferX", "6.6.6.6:2"));
    EXPECT_EQ(m_host->logs().back(), "该名字(GrieferX)在封禁规则(grief*)中，踢出对应玩家: GrieferX");
    line(joinLine("Steve", "6.6.1.2:3"));
    EXPECT_EQ(m_host->logs().back(), "该IP(6.6.1.2)在封禁规则(6.6.*.*)中，踢出对应玩家: Steve");
    line(joinLine("Alex", "1.2.3.4:4"));
    EXPECT_EQ(m_host->logs().back(), "玩家进入: Alex, IP: 1.2.3.4, 位置: 远方");
    const std::vector<std::string> sent = commandsAfter("on");
    EXPECT_EQ(sent, (std::vector<std::string>{"tell GrieferX - 欢迎您, GrieferX!", "say off",
                                              "tell GrieferX - 欢迎您, GrieferX!", "kick GrieferX",
                                              "tell Steve - 欢迎您, Steve!", "kick Steve",
                                              "tell Alex - 欢迎您, Alex!"}));
}

// A stop (requested or not) closes the open sessions at once, without
// credit, and the table shows it.
TEST_F(PlayerFormTest, AServerStopClosesOpenSessions) {
    page();
    line(joinLine("Steve", "1.2.3.4:1"));
    line(joinLine("Alex", "1.2.3.4:2"));
    m_host->listeners().fireServerStopped();
    for (const char* name : {"Steve", "Alex"}) {
        const Player p = stored(name);
        EXPECT_GE(p.logout_time.seconds(), p.login_time.seconds()) << name;
        EXPECT_EQ(p.online_time, 0) << name;
    }
    EXPECT_EQ(row(0)[1], "");
    EXPECT_EQ(row(1)[1], "");
    line(joinLine("Steve", "1.2.3.4:3"));
    m_page.reset();
    const Player p = stored("Steve");
    EXPECT_GE(p.logout_time.seconds(), p.login_time.seconds());
    EXPECT_EQ(p.online_time, 0);
}

// Without a current row only the ban switch and the list entry show.
TEST_F(PlayerFormTest, TheContextMenuFollowsTheRowAndTheBanSwitch) {
    page();
    contextMenu([](QMenu* menu) {
        EXPECT_EQ(qk::test::visibleMenuTexts(menu),
                  (std::vector<std::string>{"-", "-", "启用封禁功能", "管理封禁列表..."}));
    });
    line(joinLine("Steve", "101.1.2.3:1"));
    table()->setCurrentCell(0, 0);
    contextMenu([](QMenu* menu) {
        EXPECT_EQ(
            qk::test::visibleMenuTexts(menu),
            (std::vector<std::string>{"踢出: Steve", "-", "封禁: Steve (off)", "封禁: 101.1.2.3 (off)",
                                      "封禁: 101.1.*.* (off)", "-", "启用封禁功能", "管理封禁列表..."}));
    });
    set("console.ban.enabled", "true");
    contextMenu([](QMenu* menu) {
        EXPECT_EQ(qk::test::visibleMenuTexts(menu),
                  (std::vector<std::string>{"踢出: Steve", "-", "封禁: Steve", "封禁: 101.1.2.3",
                                            "封禁: 101.1.*.*", "-", "停用封禁功能", "管理封禁列表..."}));
    });
}

TEST_F(PlayerFormTest, KickAndBanFromTheMenu) {
    startServer();
    m_sandbox.write("banned-players.txt", "a\n");
    set("console.ban.enabled", "true");
    page();
    line(joinLine("Steve", "101.1.2.3:1"));
    table()->setCurrentCell(0, 0);

    QString question;
    const auto answer = [&](bool yes) {
        return std::make_unique<ModalDriver>([&question, yes](QWidget* dialog) {
            question = dialog->findChild<QLabel*>(QStringLiteral("labelCaption"))->text() +
                       QStringLiteral("|") + dialog->findChild<QLabel*>(QStringLiteral("labelInfo"))->text();
            qk::test::clickChild(dialog, yes ? "btn_1" : "btn_2");
        });
    };
    {
        auto driver = answer(false);
        contextMenu([](QMenu* menu) { qk::test::chooseMenuAction(menu, "踢出"); });
        EXPECT_EQ(question, QStringLiteral("踢出|确认踢出 steve ？"));
    }
    {
        auto driver = answer(true);
        contextMenu([](QMenu* menu) { qk::test::chooseMenuAction(menu, "踢出"); });
    }
    {
        auto driver = answer(true);
        contextMenu([](QMenu* menu) { qk::test::chooseMenuAction(menu, "封禁: Steve"); });
        EXPECT_EQ(question, QStringLiteral("封禁|确认将名字 steve 加入封禁列表中？"));
    }
    EXPECT_EQ(Sandbox::read(m_sandbox.file("banned-players.txt")), "a\n\nsteve");
    ASSERT_FALSE(m_host->notices().empty());
    EXPECT_EQ(m_host->notices().back(), (Notice{"steve 已被封禁", PlayerForm::NOTICE_MS}));
    {
        // Listed already: the notice, the file untouched.
        auto driver = answer(true);
        contextMenu([](QMenu* menu) { qk::test::chooseMenuAction(menu, "封禁: Steve"); });
    }
    EXPECT_EQ(Sandbox::read(m_sandbox.file("banned-players.txt")), "a\n\nsteve");
    EXPECT_EQ(m_host->notices().size(), 2u);
    {
        auto driver = answer(true);
        contextMenu([](QMenu* menu) { qk::test::chooseMenuAction(menu, "封禁: 101.1.2.3"); });
        EXPECT_EQ(question, QStringLiteral("封禁|确认将IP 101.1.2.3 加入封禁列表中？"));
    }
    {
        auto driver = answer(true);
        contextMenu([](QMenu* menu) { qk::test::chooseMenuAction(menu, "封禁: 101.1.*.*"); });
        EXPECT_EQ(question, QStringLiteral("询问|确认将IP段 101.1.*.* 加入封禁列表中？"));
    }
    {
        // No: nothing is added.
        auto driver = answer(false);
        contextMenu([](QMenu* menu) { qk::test::chooseMenuAction(menu, "封禁: 101.1.*.*"); });
    }
    EXPECT_EQ(Sandbox::read(m_sandbox.file("banned-ips.txt")), "101.1.2.3\n101.1.*.*");
    // The ban actions do not kick; the kick was the menu's own.
    EXPECT_EQ(commandsAfter("x"), (std::vector<std::string>{"tell Steve - 欢迎您, Steve!", "kick steve"}));
}

// An address that is no IPv4 address (IPv6, a local connection) is kept,
// listed, banned and matched as the text the server printed; an IP range
// means nothing for it.
TEST_F(PlayerFormTest, AddressesThatAreNotIpv4AreKeptListedBannedAndMatchedAsPrinted) {
    startServer();
    set("console.ban.enabled", "true");
    page();
    line(joinLine("Steve", "[::1]:5678"));
    line(PREFIX + std::string("Alex[local:E:1234abcd] logged in with entity id 6 at (1.0, 64.0, 1.0)"));
    EXPECT_EQ(m_host->logs()[0], "玩家进入: Steve, IP: ::1, 位置: ");
    EXPECT_EQ(row(0)[0], "Steve");
    EXPECT_EQ(row(0)[2], "::1");
    EXPECT_EQ(row(1)[2], "local");
    EXPECT_EQ(toUtf8(stored("Steve").address()), "::1");
    const std::string file = Sandbox::read(toUtf8(m_paths.PLAYERS_DIR) + "/Steve.json");
    EXPECT_NE(file.find("\"ip\":\"::1\""), std::string::npos) << file;

    table()->setCurrentCell(0, 0);
    contextMenu([](QMenu* menu) {
        EXPECT_EQ(qk::test::visibleMenuTexts(menu),
                  (std::vector<std::string>{"踢出: Steve", "-", "封禁: Steve", "封禁: ::1", "-",
                                            "停用封禁功能", "管理封禁列表..."}));
    });
    {
        ModalDriver yes([](QWidget* dialog) { qk::test::clickChild(dialog, "btn_1"); });
        contextMenu([](QMenu* menu) { qk::test::chooseMenuAction(menu, "封禁: ::1"); });
        EXPECT_TRUE(yes.fired());
    }
    EXPECT_EQ(Sandbox::read(m_sandbox.file("banned-ips.txt")), "::1");
    ASSERT_FALSE(m_host->notices().empty());
    EXPECT_EQ(m_host->notices().back(), (Notice{"::1 已被封禁", PlayerForm::NOTICE_MS}));

    line(leaveLine("Steve"));
    line(joinLine("Steve", "[::1]:5679"));
    EXPECT_EQ(m_host->logs().back(), "该IP(::1)在封禁规则(::1)中，踢出对应玩家: Steve");
    EXPECT_EQ(commandsAfter("done").back(), "kick Steve");
}

TEST_F(PlayerFormTest, TheBanSwitchAndTheListFromTheMenu) {
    page();
    contextMenu([](QMenu* menu) { qk::test::chooseMenuAction(menu, "启用封禁功能"); });
    EXPECT_EQ(toUtf8(m_host->client().getAppProperties().get(u"console.ban.enabled")), "true");
    EXPECT_EQ(m_host->notices(), (std::vector<Notice>{{"封禁功能已启用", PlayerForm::NOTICE_MS}}));
    contextMenu([](QMenu* menu) { qk::test::chooseMenuAction(menu, "停用封禁功能"); });
    EXPECT_EQ(toUtf8(m_host->client().getAppProperties().get(u"console.ban.enabled")), "false");
    EXPECT_EQ(m_host->notices(), (std::vector<Notice>{{"封禁功能已启用", PlayerForm::NOTICE_MS},
                                                      {"封禁功能已停用", PlayerForm::NOTICE_MS}}));

    m_sandbox.write("banned-ips.txt", "1.2.*.*");
    QString shown;
    ModalDriver driver([&](QWidget* dialog) {
        shown = dialog->findChild<QPlainTextEdit*>(QStringLiteral("editIps"))->toPlainText();
        qk::test::clickChild(dialog, "btnCancel");
    });
    contextMenu([](QMenu* menu) { qk::test::chooseMenuAction(menu, "管理封禁列表..."); });
    EXPECT_TRUE(driver.fired());
    EXPECT_EQ(driver.dialogClass(), QStringLiteral("BlackDialog"));
    EXPECT_EQ(shown, QStringLiteral("1.2.*.*"));
}

} // namespace
