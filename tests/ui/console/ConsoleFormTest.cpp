#include "ui/console/ConsoleForm.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "core/File.h"
#include "core/platform/Clock.h"
#include "tests/ui/common/support/UiTestSupport.h"
#include "tests/ui/support/ServerPageFixture.h"
#include "ui/common/QtText.h"
#include "ui/logic/app/ListenerHub.h"
#include "ui/logic/console/ConsoleText.h"

namespace {

using qk::test::ModalDriver;
using qk::test::Sandbox;
using qk::test::toCoreString;

class ConsoleFormTest : public qk::test::ServerPageFixture {
protected:
    ConsoleFormTest() : m_page(std::make_unique<ConsoleForm>()) {
        m_page->init(m_host.get());
        m_host->setConsole(m_page.get());
        ListenerHub& hub = m_host->listeners();
        hub.onServerStarted.append([this] { m_events.push_back("started"); });
        hub.onServerReady.append([this] { m_events.push_back("ready"); });
        hub.onServerStopping.append([this] { m_events.push_back("stopping"); });
        hub.onServerStopped.append([this] { m_events.push_back("stopped"); });
    }

    template <typename T> T* child(const char* name) { return qk::test::namedChild<T>(m_page.get(), name); }
    QPlainTextEdit* screen() { return child<QPlainTextEdit>("editConsoleScreen"); }
    QLineEdit* input() { return child<QLineEdit>("editConsoleInput"); }
    QList<QAction*> menuActions() { return m_page->findChild<QMenu*>()->actions(); }
    QAction* action(const char* text) {
        for (QAction* a : menuActions()) {
            if (a->text() == QString::fromUtf8(text)) {
                return a;
            }
        }
        ADD_FAILURE() << text;
        return nullptr;
    }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (QTextBlock block = screen()->document()->begin(); block.isValid(); block = block.next()) {
            out.push_back(block.text().toStdString());
        }
        return out;
    }
    bool screenHas(const std::string& text) {
        return screen()->toPlainText().contains(QString::fromStdString(text));
    }
    // How many starts of the fake server have written their whole flood.
    size_t floodsRecorded() const {
        const std::string record = qk::test::Sandbox::read(recordFile());
        size_t n = 0;
        for (size_t at = record.find("flooded\n"); at != std::string::npos;
             at = record.find("flooded\n", at + 1)) {
            ++n;
        }
        return n;
    }
    bool waitForScreen(const std::string& text, int ms = qk::test::HANG_MS) {
        return qk::test::waitForUi([&] { return screenHas(text); }, std::chrono::milliseconds(ms));
    }
    void start() {
        ASSERT_TRUE(m_page->launcherStart());
        ASSERT_TRUE(waitForScreen("[控制台] 服务器已启动"));
    }
    // Runs ticks until the page shows the server stopped.
    bool waitStopped() {
        return qk::test::waitForUi([&] {
            m_page->tick();
            return action("启动")->isEnabled();
        });
    }

    std::unique_ptr<ConsoleForm> m_page;
    std::vector<std::string> m_events;
};

TEST_F(ConsoleFormTest, FormHasItsNamesTextsAndGeometry) {
    EXPECT_EQ(m_page->objectName(), QStringLiteral("ConsoleForm"));
    EXPECT_EQ(m_page->windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(m_page->size(), QSize(586, 301));
    EXPECT_EQ(screen()->geometry(), QRect(0, 0, 586, 274));
    EXPECT_TRUE(screen()->isReadOnly());
    EXPECT_FALSE(screen()->isUndoRedoEnabled());
    EXPECT_EQ(screen()->styleSheet(), QStringLiteral("QPlainTextEdit{\n\tborder: 1px solid #DDD;\n}"));
    EXPECT_EQ(input()->geometry(), QRect(0, 273, 586, 28));
    EXPECT_EQ(input()->styleSheet(), QStringLiteral("padding-left: 16px;\npadding-right: 28px;"));
    EXPECT_EQ(input()->text(), QStringLiteral("点击控制按钮启动游戏服务"));
    EXPECT_EQ(input()->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(input()->placeholderText().isEmpty());
    auto* button = child<QPushButton>("btnServerMenu");
    EXPECT_EQ(button->geometry(), QRect(558, 273, 28, 28));
    EXPECT_TRUE(button->text().isEmpty());
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    auto* label = child<QLabel>("label");
    EXPECT_EQ(label->geometry(), QRect(3, 275, 16, 24));
    EXPECT_EQ(label->text(), QStringLiteral(">"));
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    // The page's own sheet is the tab pages' theme (the main window
    // replaces it by its white background as the page is added).
    EXPECT_TRUE(m_page->styleSheet().contains(QStringLiteral("QLineEdit{")));
    EXPECT_FALSE(m_page->styleSheet().contains(QStringLiteral("#imgBanner")));
    EXPECT_FALSE(m_page->styleSheet().contains(QStringLiteral("QListWidget")));

    std::vector<std::string> texts;
    for (QAction* a : menuActions()) {
        texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"启动", "停止", "重启", "-", "打开文件夹", "设置"}));
    EXPECT_TRUE(action("启动")->isEnabled());
    EXPECT_FALSE(action("停止")->isEnabled());
    EXPECT_FALSE(action("重启")->isEnabled());
}

TEST_F(ConsoleFormTest, RunningUiSwitchesActionsAndInput) {
    m_page->setRunningUi(true);
    EXPECT_FALSE(action("启动")->isEnabled());
    EXPECT_TRUE(action("停止")->isEnabled());
    EXPECT_TRUE(action("重启")->isEnabled());
    EXPECT_TRUE(input()->isEnabled());
    EXPECT_TRUE(input()->text().isEmpty());
    EXPECT_EQ(input()->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    m_page->setRunningUi(false);
    EXPECT_TRUE(action("启动")->isEnabled());
    EXPECT_FALSE(action("停止")->isEnabled());
    EXPECT_FALSE(action("重启")->isEnabled());
    EXPECT_FALSE(input()->isEnabled());
    EXPECT_EQ(input()->text(), QStringLiteral("点击控制按钮启动游戏服务"));
    EXPECT_EQ(input()->alignment(), Qt::AlignCenter);
}

// Server text shows as text; the colour comes from what the line holds.
TEST_F(ConsoleFormTest, LinesShowLiterallyInTheirColours) {
    struct Case {
        const char* line;
        QColor colour;
        bool bold;
    };
    const Case cases[] = {
        {"a <b>bold</b> & \"quoted\" line", QColor(), false},
        {"[Server thread/ERROR]: and WARN", QColor(0xDD, 0x50, 0x44), false},
        {"[Server thread/WARN]: careful", QColor(0xDD, 0x7F, 0x39), false},
        {"[控制台] ERROR WARN", QColor(), true},
    };
    for (const Case& c : cases) {
        m_page->appendLine(QString::fromUtf8(c.line));
        const QTextBlock block = screen()->document()->lastBlock();
        EXPECT_EQ(block.text(), QString::fromUtf8(c.line));
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::NextCharacter);
        const QTextCharFormat format = cursor.charFormat();
        if (c.colour.isValid()) {
            EXPECT_EQ(format.foreground().color(), c.colour) << c.line;
        } else {
            EXPECT_FALSE(format.hasProperty(QTextFormat::ForegroundBrush)) << c.line;
        }
        EXPECT_EQ(format.fontWeight() >= QFont::Bold, c.bold) << c.line;
    }
    m_page->appendConsole(toCoreString("服务器已启动"));
    EXPECT_EQ(lines().back(), "[控制台] 服务器已启动");
}

// Past 4096 lines the oldest tenth goes and the view restarts at a line.
TEST_F(ConsoleFormTest, TheViewIsCappedByCuttingTheOldestTenth) {
    for (int i = 0; i < ConsoleText::MAX_LINES; ++i) {
        m_page->appendLine(QStringLiteral("line %1 of the flood").arg(i, 5, 10, QLatin1Char('0')));
    }
    m_page->appendLine(QStringLiteral("line 04096 ERROR in red"));
    ASSERT_EQ(screen()->document()->blockCount(), ConsoleText::MAX_LINES + 1);
    // What the cut of the whole text keeps, as the view must show it.
    const QString expected = toQString(ConsoleText::keptTail(fromQString(screen()->toPlainText()))) +
                             QStringLiteral("\nthe next one");
    m_page->appendLine(QStringLiteral("the next one"));
    EXPECT_EQ(screen()->toPlainText(), expected);
    const std::vector<std::string> shown = lines();
    EXPECT_LT(shown.size(), 3800u);
    EXPECT_GT(shown.size(), 3600u);
    // Whole lines only, in order, up to the last before the cut.
    EXPECT_EQ(shown.front().size(), std::string("line 00000 of the flood").size());
    EXPECT_EQ(shown[shown.size() - 2], "line 04096 ERROR in red");
    // What was kept is plain text now; the line after the cut has its look.
    const QTextBlock red = screen()->document()->lastBlock().previous();
    QTextCursor cursor(red);
    cursor.movePosition(QTextCursor::NextCharacter);
    EXPECT_FALSE(cursor.charFormat().hasProperty(QTextFormat::ForegroundBrush));
    m_page->appendLine(QStringLiteral("ERROR after the cut"));
    cursor = QTextCursor(screen()->document()->lastBlock());
    cursor.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0xDD, 0x50, 0x44));
    for (int i = 0; i < 2000; ++i) {
        m_page->appendLine(QStringLiteral("more %1").arg(i));
        ASSERT_LE(screen()->document()->blockCount(), ConsoleText::MAX_LINES + 1);
    }
}

// The view follows new lines while it shows its end, and stays where the
// user scrolled to otherwise.
TEST_F(ConsoleFormTest, TheViewFollowsTheEndUnlessScrolledAway) {
    m_page->show();
    QScrollBar* bar = screen()->verticalScrollBar();
    for (int i = 0; i < 200; ++i) {
        m_page->appendLine(QStringLiteral("line %1").arg(i));
    }
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(0);
    m_page->appendLine(QStringLiteral("one more"));
    EXPECT_EQ(bar->value(), 0);
    bar->setValue(bar->maximum());
    m_page->appendConsole(toCoreString("服务器已启动"));
    EXPECT_EQ(bar->value(), bar->maximum());
}

// Pressing Enter without a server only says so.
TEST_F(ConsoleFormTest, InputWithoutAServerSendsNothing) {
    QTest::keyClick(input(), Qt::Key_Return);
    EXPECT_EQ(lines().back(), "[控制台] 服务器未启动");
    EXPECT_TRUE(m_host->commands().empty());
}

TEST_F(ConsoleFormTest, AFailedStartShowsTheServicesReason) {
    QString caption;
    QString text;
    ModalDriver driver([&](QWidget* dialog) {
        caption = dialog->findChild<QLabel*>(QStringLiteral("labelCaption"))->text();
        text = dialog->findChild<QLabel*>(QStringLiteral("labelInfo"))->text();
        qk::test::clickChild(dialog, "btn_2");
    });
    EXPECT_FALSE(m_page->launcherStart());
    ASSERT_TRUE(driver.fired());
    EXPECT_EQ(caption, QStringLiteral("提示"));
    EXPECT_EQ(text, QStringLiteral("JAR核心未找到，请先安装或指定。"));
    EXPECT_TRUE(action("启动")->isEnabled());
    EXPECT_TRUE(m_events.empty());
}

// Start, the ready line, a command typed, then the stop from the menu.
TEST_F(ConsoleFormTest, StartReadyCommandAndStop) {
    useServer();
    m_page->appendLine(QStringLiteral("left from before"));
    std::vector<int> shownAtListener;
    m_host->listeners().onOutputLine.append(
        [&](const qk::core::String&) { shownAtListener.push_back(screen()->document()->blockCount()); });
    action("启动")->trigger();
    ASSERT_TRUE(waitForScreen("[控制台] 服务器已启动"));
    std::vector<std::string> shown = lines();
    // The view was cleared before the start's notice.
    EXPECT_EQ(shown.front(), "[控制台] 正在启动...");
    const auto ready = std::find_if(shown.begin(), shown.end(), [](const std::string& l) {
        return l.find("For help, type") != std::string::npos;
    });
    ASSERT_NE(ready, shown.end());
    EXPECT_EQ(*(ready + 1), "[控制台] 服务器已启动");
    EXPECT_EQ(m_events, (std::vector<std::string>{"started", "ready"}));
    // Each line reaches the listeners right after it is shown.
    for (size_t i = 1; i < shownAtListener.size(); ++i) {
        EXPECT_GE(shownAtListener[i], shownAtListener[i - 1] + 1);
    }
    EXPECT_FALSE(action("启动")->isEnabled());
    EXPECT_TRUE(input()->isEnabled());

    input()->setText(QStringLiteral("say  hello "));
    QTest::keyClick(input(), Qt::Key_Return);
    EXPECT_TRUE(input()->text().isEmpty());
    // The view is HTML: runs of blanks show as one.
    ASSERT_TRUE(waitForScreen("[Server] hello"));
    EXPECT_EQ(m_host->commands(), std::vector<std::string>{"say  hello "});

    // Ready: no empty lines any more.
    qk::core::platform::advanceClocksForTesting(ConsoleForm::READY_WAIT_MS);
    m_page->tick();
    EXPECT_EQ(m_host->commands().size(), 1u);

    set("console.restart_on_error", "true");
    action("停止")->trigger();
    EXPECT_FALSE(m_host->launcher().isRunning());
    EXPECT_TRUE(screenHas("[控制台] 正在停止..."));
    EXPECT_EQ(m_events, (std::vector<std::string>{"started", "ready", "stopping", "stopped"}));
    EXPECT_EQ(m_host->pendingTexts(), std::vector<std::string>{""});
    ASSERT_TRUE(waitStopped());
    EXPECT_EQ(lines().back(), "[控制台] 服务器已停止");
    // A requested stop: no restart, and the stopped listeners ran once.
    m_page->tick();
    EXPECT_EQ(serverStarts(), 1);
    EXPECT_EQ(m_events.back(), "stopped");
    EXPECT_EQ(std::count(m_events.begin(), m_events.end(), "stopped"), 1);
    EXPECT_EQ(serverCommands(), (std::vector<std::string>{"say  hello ", "stop"}));
}

// Servers from 1.13 on end the ready line without ` or "?"`.
TEST_F(ConsoleFormTest, TheShortReadyLineCountsToo) {
    useServer("ready_text=Done (3.2s)! For help, type \"help\"\n");
    start();
    qk::core::platform::advanceClocksForTesting(ConsoleForm::READY_WAIT_MS + 10);
    m_page->tick();
    EXPECT_TRUE(m_host->commands().empty());
}

// Until the ready line comes, an empty line goes to the server every 10 s.
TEST_F(ConsoleFormTest, WithoutAReadyLineAnEmptyLineGoesEveryTenSeconds) {
    useServer("ready_text=Done (3.2s)!\n");
    ASSERT_TRUE(m_page->launcherStart());
    ASSERT_TRUE(waitForScreen("Done (3.2s)!"));
    m_page->tick();
    EXPECT_TRUE(m_host->commands().empty());
    for (int round = 1; round <= 3; ++round) {
        qk::core::platform::advanceClocksForTesting(ConsoleForm::READY_WAIT_MS);
        m_page->tick();
        m_page->tick();
        EXPECT_EQ(m_host->commands(), std::vector<std::string>(round, "")) << round;
    }
    EXPECT_FALSE(screenHas("[控制台] 服务器已启动"));
}

// One pump step: 500 lines, the rest of the burst dropped with a notice.
TEST_F(ConsoleFormTest, AFloodShowsFiveHundredLinesAStepAndSaysHowManyWentUnseen) {
    // The server prints six lines up to the ready line, then the flood.
    const struct {
        int flood;
        int dropped;
    } cases[] = {{594, 100}, {494, 0}};
    // Cutting is the view's alone: the line listeners (joins, leaves, bans)
    // get every line, those the view dropped too.
    std::vector<std::string> heard;
    m_host->listeners().onOutputLine.append(
        [&heard](const qk::core::String& line) { heard.push_back(qk::test::toUtf8(line)); });
    for (const auto& c : cases) {
        m_host->launcher().terminate();
        heard.clear();
        useServer("flood_lines=" + std::to_string(c.flood) + "\n", "jre-" + std::to_string(c.flood));
        const size_t floods = floodsRecorded();
        // The page's one timer is its pump.
        qk::test::TimerEventCounter steps(m_page.get());
        ASSERT_TRUE(m_page->launcherStart());
        // No events run meanwhile: the whole burst waits in the pipe for the
        // pump's next step, and exactly one step runs.
        ASSERT_TRUE(qk::test::waitFor([&] { return floodsRecorded() > floods; }));
        const int before = steps.count();
        ASSERT_TRUE(qk::test::waitForUi([&] { return steps.count() > before; }));
        EXPECT_EQ(steps.count(), before + 1);
        const std::vector<std::string> shown = lines();
        ASSERT_GE(shown.size(), 502u) << c.flood;
        EXPECT_EQ(shown.back(), "[控制台] 输出量过大, 已经忽略 " + std::to_string(c.dropped) + " 行记录")
            << c.flood;
        // The start's notice, 500 server lines, the ready notice, the drop notice.
        EXPECT_EQ(shown.size(), 503u) << c.flood;
        EXPECT_NE(shown[shown.size() - 2].find("]: flood line " + std::to_string(500 - 6)), std::string::npos)
            << c.flood;
        // The step was one edit of the view, which still ends at its last line.
        EXPECT_EQ(screen()->verticalScrollBar()->value(), screen()->verticalScrollBar()->maximum());
        ASSERT_EQ(heard.size(), static_cast<size_t>(6 + c.flood)) << c.flood;
        EXPECT_NE(heard.back().find("]: flood line " + std::to_string(c.flood)), std::string::npos);
    }
}

// A server that ends by itself is started again when the setting asks,
// and the open sessions are closed first; a requested stop is not.
TEST_F(ConsoleFormTest, AServerThatEndsByItselfIsRestartedWhenAsked) {
    useServer();
    set("console.restart_on_error", "TRUE");
    start();
    input()->setText(QStringLiteral("stop"));
    QTest::keyClick(input(), Qt::Key_Return);
    ASSERT_TRUE(qk::test::waitForUi([&] {
        m_page->tick();
        return serverStarts() == 2;
    }));
    EXPECT_TRUE(screenHas("[控制台] 正在启动..."));
    EXPECT_EQ(m_events, (std::vector<std::string>{"started", "ready", "stopped", "started"}));
    ASSERT_TRUE(waitForScreen("[控制台] 服务器已启动"));

    // A crash, the setting off: stopped for good.
    set("console.restart_on_error", "false");
    m_host->sendCommand(toCoreString("crash"));
    ASSERT_TRUE(waitStopped());
    EXPECT_TRUE(screenHas("[控制台] 服务器已停止"));
    m_page->tick();
    EXPECT_EQ(serverStarts(), 2);
    EXPECT_EQ(std::count(m_events.begin(), m_events.end(), "stopped"), 2);
}

// A server that crashes at start is restarted twice, not without end, and
// the restarts keep the logs of the crashes whatever "console.clear_log"
// says; a start the user asks for counts afresh.
TEST_F(ConsoleFormTest, ThreeCrashesWithinTenMinutesStopTheRestartsAndTheLogsStay) {
    useServer("crash_after_ms=0\n");
    set("console.restart_on_error", "true");
    set("console.clear_log", "true");
    serverFile("logs/latest.log", "before the user's start");
    start();
    EXPECT_FALSE(inServer("logs/latest.log"));
    serverFile("logs/latest.log", "why it crashed");
    const std::string gaveUp = "[控制台] 服务器10分钟内已意外停止3次, 不再自动重启, 请查看服务器日志";
    ASSERT_TRUE(qk::test::waitForUi([&] {
        m_page->tick();
        return screenHas(gaveUp);
    })) << serverStarts();
    EXPECT_EQ(serverStarts(), 3);
    EXPECT_TRUE(inServer("logs/latest.log"));
    EXPECT_EQ(lines().back(), gaveUp);
    // The view keeps the runs that crashed: one start the user asked for,
    // two restarts.
    const std::vector<std::string> shown = lines();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "[控制台] 正在启动..."), 3);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "[控制台] 服务器已停止"), 3);
    EXPECT_TRUE(action("启动")->isEnabled());
    m_page->tick();
    EXPECT_EQ(serverStarts(), 3);

    // The user starts it again: two more restarts.
    start();
    ASSERT_TRUE(qk::test::waitForUi([&] {
        m_page->tick();
        return serverStarts() == 6 && action("启动")->isEnabled();
    })) << serverStarts();
    EXPECT_EQ(lines().back(), gaveUp);
}

TEST_F(ConsoleFormTest, RestartStopsThenStarts) {
    useServer();
    start();
    action("重启")->trigger();
    EXPECT_TRUE(qk::test::waitFor([&] { return serverStarts() == 2; }));
    EXPECT_TRUE(m_host->launcher().isRunning());
    EXPECT_EQ(m_events, (std::vector<std::string>{"started", "ready", "stopping", "stopped", "started"}));
    EXPECT_EQ(lines().front(), "[控制台] 正在启动...");
}

// A server that ignores "stop" is asked to end once the wait is over (its
// shutdown hook saves the world), and killed only when that too goes
// unanswered; the console says which ended it.
TEST_F(ConsoleFormTest, AServerThatIgnoresStopIsAskedToEndThenKilled) {
    const struct {
        const char* settings;
        const char* last;
        bool killed;
    } cases[] = {
        {"ignore_stop=1\n", "[控制台] 服务器已在结束信号后停止, 请检查地图是否完整", false},
        {"ignore_stop=1\nignore_term=1\n",
         "[控制台] 服务器在结束信号后60秒内仍未停止, 已被强制终止, 地图可能已损坏, 请检查", true},
    };
    for (const auto& c : cases) {
        m_host->launcher().terminate();
        std::filesystem::remove(recordFile());
        useServer(c.settings, std::string("jre-") + (c.killed ? "kill" : "term"));
        start();
        m_host->clearRecords();
        m_events.clear();
        // Time runs out for each wait while it runs; the window stays
        // responsive meanwhile.
        QTimer clock;
        int pumped = 0;
        QObject::connect(&clock, &QTimer::timeout, [&pumped] {
            ++pumped;
            qk::core::platform::advanceClocksForTesting(ConsoleForm::STOP_WAIT_MS);
        });
        clock.start(300);
        const auto begin = std::chrono::steady_clock::now();
        m_page->launcherStop();
        clock.stop();
        EXPECT_LT(qk::test::msSince(begin), 30000) << c.settings;
        EXPECT_GE(pumped, c.killed ? 2 : 1) << c.settings;
        EXPECT_FALSE(m_host->launcher().isRunning()) << c.settings;
        // The server's own lines of its shutdown may come between the two.
        const std::vector<std::string> shown = lines();
        const auto asked = std::find(shown.begin(), shown.end(),
                                     "[控制台] 服务器60秒内未停止, 已发送结束信号, 等待其保存地图...");
        EXPECT_NE(asked, shown.end()) << c.settings;
        EXPECT_EQ(shown.back(), c.last) << c.settings;
        EXPECT_EQ(m_host->pendingTexts(), (std::vector<std::string>{"", "正在等待服务器保存地图并退出..."}));
        EXPECT_NE(Sandbox::read(recordFile()).find("signal:TERM"), std::string::npos) << c.settings;
        EXPECT_EQ(Sandbox::read(recordFile()).find("exit:143") != std::string::npos, !c.killed) << c.settings;
        EXPECT_EQ(m_events, (std::vector<std::string>{"stopping", "stopped"}));
    }
}

// A server that stops in time ends with the ordinary notice alone.
TEST_F(ConsoleFormTest, AServerThatStopsInTimeIsNeitherSignalledNorKilled) {
    useServer("stop_delay_ms=300\n");
    start();
    m_page->launcherStop();
    EXPECT_FALSE(m_host->launcher().isRunning());
    EXPECT_EQ(lines().back().find("结束信号"), std::string::npos);
    EXPECT_EQ(Sandbox::read(recordFile()).find("signal:"), std::string::npos);
    EXPECT_NE(Sandbox::read(recordFile()).find("exit:0"), std::string::npos);
}

TEST_F(ConsoleFormTest, ClearLogDeletesTheServersLogsBeforeAStart) {
    useServer();
    for (const char* name :
         {"/logs/latest.log", "/crash.mdmp", "/logs/2020-01-01-1.log.gz", "/server.properties"}) {
        m_sandbox.writeAt(serverDir() + name, "x");
    }
    const auto exists = [&](const char* name) {
        return qk::core::File::exists(toCoreString(serverDir() + name));
    };
    set("console.clear_log", "false");
    start();
    EXPECT_TRUE(exists("/logs/latest.log"));
    m_page->launcherStop();
    set("console.clear_log", "True");
    start();
    EXPECT_FALSE(exists("/logs/latest.log"));
    EXPECT_FALSE(exists("/crash.mdmp"));
    EXPECT_FALSE(exists("/logs/2020-01-01-1.log.gz"));
    EXPECT_TRUE(exists("/server.properties"));
    EXPECT_TRUE(exists("/server.jar"));
}

TEST_F(ConsoleFormTest, MenuFolderAndSettings) {
    qk::test::UrlCatcher urls;
    action("打开文件夹")->trigger();
    ASSERT_EQ(urls.urls().size(), 1);
    EXPECT_EQ(urls.urls()[0], QUrl::fromLocalFile(QString::fromStdString(serverDir())));
    EXPECT_EQ(urls.urls()[0].toString(), QStringLiteral("file://") + QString::fromStdString(serverDir()));

    ModalDriver driver([](QWidget* dialog) { dialog->close(); });
    action("设置")->trigger();
    EXPECT_TRUE(driver.fired());
    EXPECT_EQ(driver.dialogClass(), QStringLiteral("SettingDialog"));

    qk::test::clickChild(m_page.get(), "btnServerMenu");
    auto* menu = m_page->findChild<QMenu*>();
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}

} // namespace
