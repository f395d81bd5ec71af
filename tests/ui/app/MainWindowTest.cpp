#include "ui/app/MainWindow.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>

#include <signal.h>

#include <gtest/gtest.h>

#include "core/File.h"
#include "core/platform/Clock.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/ui/common/support/UiTestSupport.h"
#include "tests/ui/support/MainWindowAccess.h"
#include "tests/webtask/support/ApiStandIn.h"
#include "tests/webtask/support/FakeJava.h"
#include "tests/webtask/support/SandboxPaths.h"
#include "tests/webtask/support/VersionCases.h"
#include "ui/app/GuiCall.h"
#include "ui/common/PendingDialog.h"
#include "ui/common/QtText.h"
#include "ui/console/ConsoleForm.h"
#include "ui/logic/app/SingleInstance.h"
#include "util/Properties.h"
#include "webtask/service/Client.h"
#include "webtask/util/HostSettings.h"
#include "webtask/util/Version.h"

namespace {

using qk::core::String;
using qk::test::ModalDriver;
using qk::test::toCoreString;
using qk::test::toUtf8;
using Access = MainWindowTestAccess;

// The program's version as the window shows it.
const QString VERSION = toQString(webtask::Version::current());

// The text of every busy panel as it shows, while it lives.
class PanelWatcher : public QObject {
public:
    PanelWatcher() { QCoreApplication::instance()->installEventFilter(this); }
    ~PanelWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }
    const QStringList& texts() const { return m_texts; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* panel = dynamic_cast<PendingDialog*>(watched)) {
                m_texts << panel->labelInfo()->text();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QStringList m_texts;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_paths = std::make_unique<webtask::Paths>(
            qk::test::sandboxPaths(toCoreString(m_sandbox.path()), toCoreString(m_api.host())));
        ASSERT_TRUE(qk::test::makeSandboxFolders(*m_paths));
        // A server is chosen, so the first tick opens no package dialog.
        setProgramSetting("jar.path", "server.jar");
    }

    void setProgramSetting(const char* key, const std::string& value) {
        qk::util::Properties(m_paths->PROPERTIES_FILE).set(toCoreString(key), toCoreString(value));
    }
    // The server offers a newer version and accepts nothing older.
    void requireNextVersion() {
        const std::string next = qk::test::nextMajorVersion();
        m_api.set("config", R"({"new_version":")" + next + R"(","min_version":")" + next + R"("})");
    }
    void setUserSetting(const char* key, const std::string& value) {
        qk::util::Properties(m_paths->USER_PROPERTIES_FILE, true).set(toCoreString(key), toCoreString(value));
    }

    MainWindow& window() {
        if (!m_window) {
            m_window = std::make_unique<MainWindow>(nullptr, *m_paths);
        }
        return *m_window;
    }
    template <typename T> T* child(const char* name) { return qk::test::namedChild<T>(&window(), name); }
    QString broadcastLine() { return child<QLabel>("labelBroadcast")->text(); }
    // The "do" of every call the stand-in received, in order.
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (const qk::test::ApiRequest& request : m_api.requests()) {
            out.push_back(request.get("do"));
        }
        return out;
    }
    int countCalls(const std::string& action) {
        int n = 0;
        for (const std::string& call : calls()) {
            n += call == action ? 1 : 0;
        }
        return n;
    }
    // A stand-in upgrader: records its arguments, exits with the code.
    void fakeUpgrader(int code) {
        const std::string exe = toUtf8(m_paths->UPGRADER_EXE);
        m_sandbox.writeAt(exe,
                          "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                              m_sandbox.file("upgrader.txt") + "'\nexit " + std::to_string(code) + "\n",
                          0755);
    }
    std::string upgraderRuns() { return qk::test::Sandbox::read(m_sandbox.file("upgrader.txt")); }
    void loginDirectly() {
        ASSERT_TRUE(window().client().getApiClient().login(toCoreString(qk::test::ApiStandIn::DEMO_NAME),
                                                           toCoreString(qk::test::ApiStandIn::DEMO_PASSWORD),
                                                           nullptr));
    }
    // Time passes for every timer of the process, then one tick.
    void tickAfter(int ms) {
        qk::core::platform::advanceClocksForTesting(ms);
        Access::tick(window());
    }

    qk::test::Sandbox m_sandbox;
    qk::test::ApiStandIn m_api;
    std::unique_ptr<webtask::Paths> m_paths;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(MainWindowTest, ConstructionBuildsTheThemedFrame) {
    MainWindow& w = window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quorvik"));
    EXPECT_EQ(w.size(), QSize(600, 400));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(w.styleSheet().contains(QStringLiteral("SIENNA")));
    EXPECT_FALSE(w.styleSheet().contains(QStringLiteral("SADDLEBROWN")));
    EXPECT_FALSE(w.styleSheet().contains(QStringLiteral("PERU")));
    EXPECT_TRUE(w.styleSheet().contains(QStringLiteral("rgb(97,127,72)")));
    EXPECT_TRUE(w.styleSheet().contains(QStringLiteral("rgb(77,107,52)")));
    EXPECT_TRUE(w.styleSheet().contains(QStringLiteral("rgb(117,147,92)")));
    EXPECT_TRUE(w.styleSheet().contains(QStringLiteral("SNOW")));
    EXPECT_EQ(w.client().getThemeColor(), String(u"#617f48"));
    EXPECT_EQ(child<QToolButton>("btnUpgrade")->text(), QStringLiteral("Quorvik ") + VERSION);
    EXPECT_EQ(child<QLabel>("labelAccountName")->text(), QStringLiteral("未登录"));

    auto* tabs = child<QTabWidget>("tabMain");
    ASSERT_EQ(tabs->count(), 4);
    const char* titles[] = {"控制台", "玩家", "计划", "线路"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs->tabText(i), QString::fromUtf8(titles[i]));
    }
    EXPECT_EQ(tabs->currentIndex(), 0);

    // The menu: login, separator, settings, update check, separator, site,
    // help, about.
    QStringList entries;
    for (QAction* action : Access::menu(w)->actions()) {
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(entries,
              (QStringList{QStringLiteral("登录"), QStringLiteral("-"), QStringLiteral("设置"),
                           QStringLiteral("检测版本更新"), QStringLiteral("-"), QStringLiteral("访问官网"),
                           QStringLiteral("使用教程"), QStringLiteral("关于")}));
}

// The first tick loads the configuration (rewriting config.cfg), the
// tunnel description and the broadcasts, then refreshes the user.
TEST_F(MainWindowTest, FirstTickLoadsConfigurationAndBroadcasts) {
    m_api.set("broadcasts", R"([{"title":"A","url":"http://a.example/","color":""},)"
                            R"({"title":"B","url":"http://b.example/","color":"red"}])");
    Access::tick(window());
    EXPECT_TRUE(Access::firstTickDone(window()));
    // Logged out, the user query is refused (code 101) and tried once more.
    EXPECT_EQ(calls(), (std::vector<std::string>{"load_config", "load_broadcasts", "query_current_user",
                                                 "query_current_user"}));
    EXPECT_TRUE(qk::core::File::exists(m_paths->CONFIG_FILE));
    EXPECT_EQ(window().client().getConfig().get(String(u"min_version")), String(u"0.2.0"));
    EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("labelTunnelDesc"))->text(),
              QStringLiteral("本地测试线路：连接本机的隧道服务器。"));
    EXPECT_EQ(Access::broadcasts(window()).count(), 2);
    EXPECT_TRUE(broadcastLine().contains(QStringLiteral(">A</span>")));
    // A broadcast without a colour takes the theme colour.
    EXPECT_TRUE(broadcastLine().contains(QStringLiteral("color:#617f48;")));
    EXPECT_EQ(child<QToolButton>("btnUpgrade")->text(), QStringLiteral("Quorvik ") + VERSION);

    // Later ticks do not repeat the first-tick work.
    Access::tick(window());
    EXPECT_EQ(countCalls("load_config"), 1);
    EXPECT_EQ(countCalls("load_broadcasts"), 1);
}

TEST_F(MainWindowTest, NewerVersionMarksTheUpgradeButton) {
    m_api.set("config", R"({"new_version":")" + qk::test::laterVersion() + R"(","min_version":"0.2.0"})");
    Access::tick(window());
    EXPECT_EQ(child<QToolButton>("btnUpgrade")->text(),
              QStringLiteral("Quorvik ") + VERSION + QStringLiteral(" 有新版本"));
}

TEST_F(MainWindowTest, ConfigurationFailingTwiceLeavesTheRestOut) {
    m_api.fail("load_config", 5, "down");
    m_api.fail("load_config", 5, "down");
    m_api.set("broadcasts", "[]");
    Access::tick(window());
    EXPECT_EQ(calls(), (std::vector<std::string>{"load_config", "load_config", "load_broadcasts",
                                                 "query_current_user", "query_current_user"}));
    EXPECT_FALSE(qk::core::File::exists(m_paths->CONFIG_FILE));
    EXPECT_TRUE(broadcastLine().isEmpty());
}

// A required update answered "否" keeps the window; the question comes
// again on the next login edge.
TEST_F(MainWindowTest, RequiredUpdateAnsweredNoKeepsTheWindow) {
    requireNextVersion();
    QString caption;
    QString text;
    auto answerNo = [&](QWidget* dialog) {
        caption = dialog->findChild<QLabel*>(QStringLiteral("labelCaption"))->text();
        text = dialog->findChild<QLabel*>(QStringLiteral("labelInfo"))->text();
        qk::test::clickChild(dialog, "btn_2");
    };
    {
        ModalDriver driver(answerNo);
        window().show();
        Access::tick(window());
        ASSERT_TRUE(driver.fired());
    }
    EXPECT_EQ(caption, QStringLiteral("版本更新"));
    EXPECT_EQ(text, QStringLiteral("有必要资源更新，需要更新后才能正常使用。\n\n是否立即更新？"));
    EXPECT_TRUE(window().isVisible());
    // A required update is no offer of a newer version.
    EXPECT_EQ(child<QToolButton>("btnUpgrade")->text(), QStringLiteral("Quorvik ") + VERSION);

    loginDirectly();
    ModalDriver again(answerNo);
    Access::tick(window());
    EXPECT_TRUE(again.fired());
    EXPECT_TRUE(window().isVisible());
}

// Broadcasts A, B, C: A at the first tick, then B, C and A again every 60 s;
// clicking a link opens it with the tracking keys and moves on at the next
// tick.
TEST_F(MainWindowTest, BroadcastsRotateEverySixtySecondsAndLinksMoveOn) {
    m_api.set("broadcasts", R"([{"title":"A","url":"http://a.example/x?y=1","color":""},)"
                            R"({"title":"B","url":"http://b.example/","color":"#0a0"},)"
                            R"({"title":"C","url":"http://c.example/","color":"#abcdef"}])");
    Access::tick(window());
    EXPECT_TRUE(broadcastLine().contains(QStringLiteral(">A<")));
    Access::tick(window());
    EXPECT_TRUE(broadcastLine().contains(QStringLiteral(">A<")));
    for (const char* expected : {">B<", ">C<", ">A<"}) {
        tickAfter(MainWindow::BROADCAST_MS + 10);
        EXPECT_TRUE(broadcastLine().contains(QString::fromLatin1(expected))) << expected;
    }
    EXPECT_TRUE(broadcastLine().contains(QStringLiteral("color:#617f48;")));

    qk::test::UrlCatcher catcher;
    emit child<QLabel>("labelBroadcast")->linkActivated(QStringLiteral("http://a.example/x?y=1"));
    ASSERT_EQ(catcher.urls().size(), 1);
    const String sign = window().client().getApiClient().sign();
    // QUrl counts "%5F" and "_" as the same URL (an unreserved character).
    EXPECT_EQ(catcher.urls().first(),
              QUrl(QString::fromStdString("http://a.example/x?client_sign=" + toUtf8(sign) +
                                          "&ref=client%5Fv" + VERSION.toStdString() + "&y=1")));
    Access::tick(window());
    EXPECT_TRUE(broadcastLine().contains(QStringLiteral(">B<")));
    // An empty link does nothing.
    emit child<QLabel>("labelBroadcast")->linkActivated(QString());
    Access::tick(window());
    EXPECT_TRUE(broadcastLine().contains(QStringLiteral(">B<")));
    EXPECT_EQ(catcher.urls().size(), 1);
}

// What comes from the web API is shown as text: a title with markup, an
// unsafe colour and a link that is not a web page.
TEST_F(MainWindowTest, BroadcastFromTheServerIsEscapedAndFiltered) {
    m_api.set("broadcasts", R"js([{"title":"<b>x</b>&","url":"javascript:alert(1)\" onclick=\"y",)js"
                            R"js("color":"red;background:url(http://t/)"}])js");
    Access::tick(window());
    const QString line = broadcastLine();
    EXPECT_TRUE(line.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;&amp;"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("color:#617f48;")));
    EXPECT_FALSE(line.contains(QStringLiteral("\" onclick")));
    qk::test::UrlCatcher catcher;
    emit child<QLabel>("labelBroadcast")->linkActivated(QStringLiteral("javascript:alert(1)"));
    EXPECT_TRUE(catcher.urls().isEmpty());
}

// Login and logout edges run their work and the listeners once per edge;
// an expired session is a logout edge too.
TEST_F(MainWindowTest, LoginAndLogoutEdgesFireTheirListenersOnce) {
    int logins = 0;
    int logouts = 0;
    window().listeners().onLogin.append([&logins] { ++logins; });
    window().listeners().onLogout.append([&logouts] { ++logouts; });
    Access::tick(window());
    EXPECT_EQ(logins, 0);

    loginDirectly();
    const size_t before = calls().size();
    Access::tick(window());
    EXPECT_EQ(logins, 1);
    const std::vector<std::string> all = calls();
    // The login edge checks the version again and refreshes the account.
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
              (std::vector<std::string>{"load_config", "query_current_user", "enum_forwards"}));
    EXPECT_EQ(child<QLabel>("labelAccountName")->text(), QStringLiteral("demo"));
    EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("labelAccountStatus"))->text(),
              QStringLiteral("正常"));
    EXPECT_EQ(Access::menu(window())->actions().first()->text(), QStringLiteral("注销"));
    Access::tick(window());
    EXPECT_EQ(logins, 1);

    window().client().getApiClient().logout();
    Access::tick(window());
    EXPECT_EQ(logouts, 1);
    EXPECT_TRUE(child<QLabel>("labelAccountName")->text().isEmpty());
    EXPECT_EQ(Access::menu(window())->actions().first()->text(), QStringLiteral("登录"));
    Access::tick(window());
    EXPECT_EQ(logouts, 1);

    // The web API ends the session (code 101) during the 120-s refresh.
    loginDirectly();
    Access::tick(window());
    EXPECT_EQ(logins, 2);
    m_api.expire("query_current_user");
    m_api.expire("query_current_user");
    tickAfter(MainWindow::USER_REFRESH_MS + 10);
    EXPECT_EQ(logouts, 2);
}

// The user is refreshed on the first tick and then every 120 s, logged in or
// not.
TEST_F(MainWindowTest, UserRefreshRunsEveryHundredTwentySeconds) {
    // Logged out, each refresh is refused and tried once more.
    Access::tick(window());
    EXPECT_EQ(countCalls("query_current_user"), 2);
    // Twenty seconds to either side: what a slow machine takes meanwhile
    // moves no refresh across a check.
    tickAfter(MainWindow::USER_REFRESH_MS - 20000);
    EXPECT_EQ(countCalls("query_current_user"), 2);
    tickAfter(21000);
    EXPECT_EQ(countCalls("query_current_user"), 4);
    tickAfter(1000);
    EXPECT_EQ(countCalls("query_current_user"), 4);

    // A failed query is tried once more and changes nothing.
    loginDirectly();
    Access::tick(window());
    const QLabel* status = window().findChild<QLabel*>(QStringLiteral("labelAccountStatus"));
    EXPECT_EQ(status->text(), QStringLiteral("正常"));
    m_api.set("user", R"({"status":"已封停"})");
    m_api.fail("query_current_user", 9, "busy");
    m_api.fail("query_current_user", 9, "busy");
    const int queries = countCalls("query_current_user");
    tickAfter(MainWindow::USER_REFRESH_MS + 10);
    EXPECT_EQ(countCalls("query_current_user"), queries + 2);
    EXPECT_EQ(status->text(), QStringLiteral("正常"));
    tickAfter(MainWindow::USER_REFRESH_MS + 10);
    EXPECT_EQ(status->text(), QStringLiteral("已封停"));
}

// A second start's signal: the file is consumed and the window comes back
// from the task bar.
TEST_F(MainWindowTest, ActivationSignalBringsTheWindowBack) {
    window().show();
    Access::tick(window());
    window().showMinimized();
    ASSERT_TRUE(qk::test::waitForUi([&] { return window().isMinimized(); }));
    SingleInstance(*m_paths).signalRunningInstance();
    ASSERT_TRUE(SingleInstance::isSignalled(*m_paths));
    Access::tick(window());
    EXPECT_FALSE(SingleInstance::isSignalled(*m_paths));
    EXPECT_TRUE(qk::test::waitForUi([&] { return !window().isMinimized(); }));
}

// The busy panel shows only for a text; timers go on meanwhile, and no tick
// work runs inside the wait.
TEST_F(MainWindowTest, PendingShowsThePanelOnlyForTextWhileTimersRun) {
    MainWindow& w = window();
    w.show();
    auto visiblePanels = [&w] {
        int n = 0;
        for (PendingDialog* panel : w.findChildren<PendingDialog*>()) {
            n += panel->isVisible() ? 1 : 0;
        }
        return n;
    };
    struct Case {
        QString text;
        int panels;
    };
    // The one-second timer's events as they reach the window, the tick or
    // not: once one has come during the wait, the tick has had its chance.
    qk::test::TimerEventCounter ticks(&w, Access::tickTimerId(w));
    for (const Case& c : {Case{QString(), 0}, Case{QStringLiteral("服务端数据已重置！"), 1}}) {
        std::atomic<int> timerRuns{0};
        int panelsSeen = -1;
        QString shown;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++timerRuns;
            panelsSeen = visiblePanels();
            for (PendingDialog* panel : w.findChildren<PendingDialog*>()) {
                shown = panel->labelInfo()->text();
            }
        });
        timer.start(20);
        bool ranOffGui = false;
        bool sawBoth = false;
        const int ticksBefore = ticks.count();
        w.pending(c.text, [&] {
            ranOffGui = !GuiCall::onGuiThread();
            // Until the probe has run often and the tick timer has fired.
            sawBoth = qk::test::waitFor([&] { return timerRuns >= 10 && ticks.count() > ticksBefore; });
        });
        EXPECT_TRUE(ranOffGui);
        EXPECT_TRUE(sawBoth) << "the timers did not run inside the wait";
        EXPECT_EQ(panelsSeen, c.panels) << c.text.toStdString();
        if (c.panels > 0) {
            EXPECT_EQ(shown, c.text);
        }
        EXPECT_FALSE(Access::firstTickDone(w)) << "a tick ran inside the wait";
        EXPECT_EQ(visiblePanels(), 0);
    }
    EXPECT_TRUE(w.executeResult(QString(), [] { return true; }));
    EXPECT_FALSE(w.executeResult(QString(), [] { return false; }));
}

// A notice is the busy panel with its text for the time given; it goes
// through pending, so no tick runs inside it either.
TEST_F(MainWindowTest, ANoticeShowsItsTextInTheBusyPanelForItsTime) {
    MainWindow& w = window();
    w.show();
    PanelWatcher panels;
    const auto start = std::chrono::steady_clock::now();
    w.showNotice(QStringLiteral("steve 已被封禁"), 50);
    // At least its time; a sleep never ends early.
    EXPECT_GE(qk::test::msSince(start), 50);
    EXPECT_EQ(panels.texts(), QStringList{QStringLiteral("steve 已被封禁")});
    EXPECT_TRUE(w.findChildren<PendingDialog*>().isEmpty());
}

// A tick that arrives while a tick waits in a modal dialog is dropped.
TEST_F(MainWindowTest, TickInsideAModalStepIsDropped) {
    requireNextVersion();
    int nestedTicks = 0;
    ModalDriver driver([&](QWidget* dialog) {
        EXPECT_TRUE(Access::ticking(window()));
        const int before = countCalls("query_current_user");
        Access::tick(window());
        nestedTicks = countCalls("query_current_user") - before;
        qk::test::clickChild(dialog, "btn_2");
    });
    Access::tick(window());
    EXPECT_TRUE(driver.fired());
    EXPECT_EQ(nestedTicks, 0);
    EXPECT_FALSE(Access::ticking(window()));
}

// With no server chosen, the package dialog opens on the first tick, before
// the automatic login of a remembered account.
TEST_F(MainWindowTest, FirstTickAsksForAServerBeforeTheAutomaticLogin) {
    setProgramSetting("jar.path", "");
    setUserSetting("user.name", "demo");
    setUserSetting("user.pwd", "c2VjcmV0");
    std::vector<QString> opened;
    ModalDriver closer(
        [&opened](QWidget* dialog) {
            opened.push_back(QString::fromLatin1(dialog->metaObject()->className()));
            dialog->close();
        },
        std::chrono::milliseconds(5000), ModalDriver::Mode::EVERY);
    Access::tick(window());
    // No resource server answers here: the version dialog's warning that its
    // list could not be loaded comes as it is being built. The login
    // dialog's own automatic login may show its refusal, before or after the
    // dialog itself is closed.
    ASSERT_GE(opened.size(), 3u);
    EXPECT_EQ(opened[0], QStringLiteral("MessageDialog"));
    EXPECT_EQ(opened[1], QStringLiteral("VersionInstallDialog"));
    EXPECT_NE(std::find(opened.begin() + 2, opened.end(), QStringLiteral("LoginDialog")), opened.end());
}

// The site pages carry client_sign, ref and target in that order, each
// percent-encoded.
TEST_F(MainWindowTest, MenuOpensSitePagesWithTrackingKeys) {
    qk::test::UrlCatcher catcher;
    const QList<QAction*> actions = Access::menu(window())->actions();
    actions[5]->trigger(); // 访问官网
    actions[6]->trigger(); // 使用教程
    ASSERT_EQ(catcher.urls().size(), 2);
    const std::string sign = toUtf8(window().client().getApiClient().sign());
    EXPECT_EQ(sign.size(), 32u);
    const std::string site = "http://" + toUtf8(webtask::HostSettings::siteHost());
    EXPECT_EQ(catcher.urls()[0],
              QUrl(QString::fromStdString(site + "/entry?client_sign=" + sign + "&ref=client%5Fv" +
                                          VERSION.toStdString() + "&target=home")));
    EXPECT_EQ(catcher.urls()[1],
              QUrl(QString::fromStdString(site + "/entry?client_sign=" + sign + "&ref=client%5Fv" +
                                          VERSION.toStdString() + "&target=help")));
}

TEST_F(MainWindowTest, AboutShowsTheSiteLinkAndVersion) {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    ModalDriver driver([&](QWidget* dialog) {
        auto* info = dialog->findChild<QLabel*>(QStringLiteral("labelInfo"));
        text = info->text();
        format = info->textFormat();
        dialog->close();
    });
    Access::menu(window())->actions()[7]->trigger();
    ASSERT_TRUE(driver.fired());
    EXPECT_EQ(format, Qt::RichText);
    EXPECT_EQ(text.toStdString(), "<a href='http://" + toUtf8(webtask::HostSettings::siteHost()) +
                                      "/'><font color=#617f48>我的世界Quorvik</font></a><br>版本 v" +
                                      VERSION.toStdString());
}

// The upgrade button asks the upgrader: its failure and "up to date" are
// messages; an update found and wanted starts the upgrade and closes the
// window.
TEST_F(MainWindowTest, UpgradeButtonReportsTheCheckAndStartsTheUpgrade) {
    window().client().getConfig().set(String(u"upgrade_url"), String(u"http://rc.example/up/manifest.json"));
    window().show();
    struct Seen {
        QString caption;
        QString text;
        Qt::TextFormat format = Qt::AutoText;
    };
    auto press = [this](const std::function<void(QWidget*)>& answer) {
        Seen seen;
        ModalDriver driver([&](QWidget* dialog) {
            auto* info = dialog->findChild<QLabel*>(QStringLiteral("labelInfo"));
            seen = {dialog->findChild<QLabel*>(QStringLiteral("labelCaption"))->text(), info->text(),
                    info->textFormat()};
            answer(dialog);
        });
        child<QToolButton>("btnUpgrade")->click();
        EXPECT_TRUE(driver.fired());
        return seen;
    };
    auto close = [](QWidget* dialog) { dialog->close(); };

    // No upgrader beside the program.
    Seen failed = press(close);
    EXPECT_EQ(failed.caption, QStringLiteral("升级"));
    EXPECT_TRUE(failed.text.startsWith(QStringLiteral("检测版本失败。\n"))) << failed.text.toStdString();
    EXPECT_EQ(failed.format, Qt::PlainText);

    fakeUpgrader(4);
    EXPECT_EQ(press(close).text, QStringLiteral("检测版本失败。\n检测进程返回错误代码：4"));

    fakeUpgrader(0);
    Seen upToDate = press(close);
    EXPECT_EQ(upToDate.format, Qt::RichText);
    EXPECT_EQ(upToDate.text.toStdString(),
              "当前版本已经是最新。<br>资源下载请访问：<a href='http://" +
                  toUtf8(webtask::HostSettings::siteHost()) +
                  "/'><font color=#617f48>《我的世界Quorvik》官方网站</font></a><br>");

    fakeUpgrader(102);
    Seen declined = press([](QWidget* dialog) { qk::test::clickChild(dialog, "btn_2"); });
    EXPECT_EQ(declined.text, QStringLiteral("检测到版本更新，是否现在更新？"));
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(upgraderRuns().find("-action=upgrade"), std::string::npos);

    press([](QWidget* dialog) { qk::test::clickChild(dialog, "btn_1"); });
    EXPECT_TRUE(
        qk::test::waitForUi([this] { return upgraderRuns().find("-action=upgrade") != std::string::npos; }));
    EXPECT_FALSE(window().isVisible());
}

// Logging out through the menu forgets the password and keeps the name.
TEST_F(MainWindowTest, LogoutActionAsksAndForgetsThePassword) {
    setUserSetting("user.name", "demo");
    setUserSetting("user.pwd", "c2VjcmV0");
    // The remembered account logs in by itself on the first tick; the login
    // dialog (and the refusal of its automatic login) is closed here and the
    // session made directly.
    {
        ModalDriver closeLogin([](QWidget* dialog) { dialog->close(); }, std::chrono::milliseconds(5000),
                               ModalDriver::Mode::EVERY);
        Access::tick(window());
    }
    loginDirectly();
    Access::tick(window());
    for (bool yes : {false, true}) {
        ModalDriver answer([yes](QWidget* dialog) {
            EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("labelInfo"))->text(),
                      QStringLiteral("确认要退出当前账户吗？"));
            qk::test::clickChild(dialog, yes ? "btn_1" : "btn_2");
        });
        Access::menu(window())->actions().first()->trigger();
        ASSERT_TRUE(answer.fired());
        EXPECT_EQ(window().isLoggedIn(), !yes);
    }
    EXPECT_EQ(m_api.sessions(), 0);
    EXPECT_TRUE(window().client().getUserProperties().get(String(u"user.pwd")).isEmpty());
    EXPECT_EQ(window().client().getUserProperties().get(String(u"user.name")), String(u"demo"));
}

// Every close while the game server runs asks first, the window manager's
// (Alt+F4, the taskbar, the desktop's logout) as well as the close button's;
// "是" stops the server as the console page does before the window goes.
TEST_F(MainWindowTest, EveryCloseWhileTheServerRunsAsksFirstAndStopsTheServer) {
    const std::string record = m_sandbox.file("record.txt");
    setProgramSetting("java.path",
                      qk::test::makeFakeJavaHome(m_sandbox.file("jre"), "record=" + record + "\nport=0\n"));
    setProgramSetting("java.params.xmx", "256");
    m_sandbox.writeAt(toUtf8(m_paths->SERVER_DIR) + "/server.jar", "jar");
    const struct {
        const char* how;
        bool byButton;
    } ways[] = {{"the close button", true}, {"the window manager", false}};
    for (const auto& way : ways) {
        m_window.reset();
        std::filesystem::remove(record);
        MainWindow& w = window();
        w.show();
        ASSERT_TRUE(w.findChild<ConsoleForm*>()->launcherStart()) << way.how;
        const int pid = w.launcher().pid();
        for (bool yes : {false, true}) {
            QString text;
            ModalDriver answer([&](QWidget* dialog) {
                text = dialog->findChild<QLabel*>(QStringLiteral("labelInfo"))->text();
                qk::test::clickChild(dialog, yes ? "btn_1" : "btn_2");
            });
            if (way.byButton) {
                child<QToolButton>("btnClose")->click();
            } else {
                // What a close request of the window manager comes to.
                w.close();
            }
            ASSERT_TRUE(answer.fired()) << way.how;
            EXPECT_EQ(text,
                      QStringLiteral(
                          "服务器正在运行，建议先停止服务器后再退出。\n是否强制退出（可能损坏地图数据）？"));
            EXPECT_EQ(w.isVisible(), !yes) << way.how;
            EXPECT_EQ(w.launcher().isRunning(), !yes) << way.how;
        }
        // Stopped, not killed: the server read "stop" and saved.
        const std::string recorded = qk::test::Sandbox::read(record);
        EXPECT_NE(recorded.find("command:stop"), std::string::npos) << way.how << recorded;
        EXPECT_NE(recorded.find("exit:0"), std::string::npos) << way.how << recorded;
        EXPECT_TRUE(qk::test::waitFor([pid] { return ::kill(pid, 0) != 0; })) << way.how;
    }
}

// The window's end logs the account out.
TEST_F(MainWindowTest, DestructionLogsOut) {
    loginDirectly();
    EXPECT_EQ(m_api.sessions(), 1);
    m_window.reset();
    EXPECT_EQ(m_api.sessions(), 0);
}

// Pressing the title strip left of the buttons drags the window (the manual
// drag offscreen); presses elsewhere do not.
TEST_F(MainWindowTest, TitleStripLeftOfTheButtonsDragsTheWindow) {
    MainWindow& w = window();
    w.move(100, 100);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto drag = [&w](QPoint from, QPoint by) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), QPointF(w.mapToGlobal(from)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &press);
        const QPoint to = w.mapToGlobal(from) + by;
        QMouseEvent move(QEvent::MouseMove, QPointF(w.mapFromGlobal(to)), QPointF(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(w.mapFromGlobal(to)), QPointF(to),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &release);
    };
    drag(QPoint(200, 20), QPoint(30, 40));
    EXPECT_EQ(w.pos(), QPoint(130, 140));
    drag(QPoint(515, 20), QPoint(30, 40)); // right of the menu button's left edge
    EXPECT_EQ(w.pos(), QPoint(130, 140));
    drag(QPoint(200, 100), QPoint(30, 40)); // the tab pages
    EXPECT_EQ(w.pos(), QPoint(130, 140));
}

TEST_F(MainWindowTest, MinimizeButtonMinimizesAndMenuButtonOpensTheMenu) {
    MainWindow& w = window();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    child<QToolButton>("btnMinimize")->click();
    EXPECT_TRUE(qk::test::waitForUi([&w] { return w.isMinimized(); }));
    w.showNormal();
    EXPECT_TRUE(qk::test::waitForUi([&w] { return !w.isMinimized(); }));

    child<QToolButton>("btnMenu")->click();
    EXPECT_TRUE(Access::menu(w)->isVisible());
    // At the cursor, give or take the menu's own margin.
    EXPECT_LE((Access::menu(w)->pos() - QCursor::pos()).manhattanLength(), 4);
    Access::menu(w)->hide();
}

TEST_F(MainWindowTest, CommandsGoToTheServerAndTheListeners) {
    std::vector<std::string> commands;
    window().listeners().onCommand.append([&commands](const String& c) { commands.push_back(toUtf8(c)); });
    window().sendCommand(String(u"say hi"));
    window().sendCommand(String());
    EXPECT_EQ(commands, (std::vector<std::string>{"say hi", ""}));
}

TEST_F(MainWindowTest, LogWritesANoticeToTheConsolePage) {
    window().log(String(u"本地端口：25565"));
    auto* screen = window().findChild<QPlainTextEdit*>(QStringLiteral("editConsoleScreen"));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->toPlainText().contains(QStringLiteral("[控制台] 本地端口：25565")));
}

} // namespace
