#include "ui/tunnel/TunnelForm.h"

#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "tests/net/RawPeer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/ui/common/support/FormCheck.h"
#include "tests/ui/common/support/UiTestSupport.h"
#include "tests/ui/support/ServerPageFixture.h"
#include "tests/ui/support/TestPageHost.h"
#include "tests/webtask/support/ApiStandIn.h"
#include "tests/webtask/support/StandInServer.h"
#include "tests/webtask/task/TaskTestSupport.h"
#include "ui/logic/app/ListenerHub.h"
#include "webtask/service/McServerLaunchService.h"

namespace {

using qk::core::String;
using qk::test::ModalDriver;
using qk::test::toCoreString;
using qk::test::toUtf8;

// A host that also notes the login dialog's requests.
class RecordingHost : public qk::test::TestPageHost {
public:
    using TestPageHost::TestPageHost;
    // Counts the request and reports that nobody logged in, so the button can be tested without a
    // real login dialog.
    bool login() override {
        ++logins;
        return false;
    }
    int logins = 0;
};

// The account web API comes first, so the page host can be built on it.
struct WithApi {
    // Held in a base class and not in the fixture itself: bases are constructed in the order they
    // are listed, before the fixture's own members, so m_api exists when ServerPageFixture's
    // constructor is given its host.
    qk::test::ApiStandIn m_api;
};

// Takes the short test timings and changes the ping interval alone. The fixture gives the result
// both to its base and to the host it makes itself, so the two agree.
webtask::ForwardTimings pingingTimings() {
    webtask::ForwardTimings timings = qk::test::shortTimings();
    // The delay shows soon after the bind.
    timings.pingIntervalMs = 300;
    return timings;
}

// The form keeps working with the host it was initialised with, so it must not outlive it: m_page
// is a member of this class and m_host of a base, which makes the form go first on destruction.
class TunnelFormTest : public WithApi, public qk::test::ServerPageFixture {
protected:
    // Puts a RecordingHost into m_host before any form is given the pointer. host() depends on
    // this, since its static_cast is not checked at run time.
    TunnelFormTest() : ServerPageFixture(pingingTimings(), m_api.host()) {
        m_host = std::make_unique<RecordingHost>(m_paths, pingingTimings());
        // Two lines whose addresses answer the dialog's probe.
        const std::string port = std::to_string(qk::test::portOf(m_probeTarget.get()));
        // m_probeTarget is already listening here, because member initialisers run before the
        // constructor's body, so its port can go into both entries. The domain is what the page
        // shows as public address; connect_host and connect_port say where to connect.
        m_api.set(
            "tunnel_servers",
            R"([{"id":1,"is_active":true,"caption":"本机测试线路","domain":"127.0.0.1","connect_host":"127.0.0.1","connect_port":)" +
                port +
                R"(},{"id":2,"is_active":true,"caption":"备用线路","domain":"127.0.0.1","connect_host":"127.0.0.1","connect_port":)" +
                port + "}]");
    }
    void TearDown() override {
        // TearDown runs before the fixture is destroyed, so a forward that a test left running is
        // stopped while the page and the host both still exist.
        if (m_page) {
            m_host->gameForward().stop();
        }
    }

    RecordingHost& host() { return static_cast<RecordingHost&>(*m_host); }
    // The first call creates the form and runs init, and later calls return the same form.
    // Settings that init should find, such as the stored switch, must therefore be written before
    // the first call.
    TunnelForm& page() {
        if (!m_page) {
            m_page = std::make_unique<TunnelForm>();
            m_page->init(m_host.get());
        }
        return *m_page;
    }
    template <typename T> T* child(const char* name) { return qk::test::namedChild<T>(&page(), name); }
    std::string text(const char* label) { return child<QLabel>(label)->text().toStdString(); }
    std::string status() { return text("labelForwardStatus"); }
    std::string address() { return child<QLineEdit>("editForwardBindAddr")->text().toStdString(); }
    std::string changeButton() { return child<QToolButton>("btnChangeForward")->text().toStdString(); }
    webtask::ApiClient& api() { return m_host->client().getApiClient(); }
    // Logged in as the main window's login edge does it.
    void logIn() {
        // ASSERT_TRUE leaves this helper alone, not the test that called it: after a failed login
        // the failure is recorded and the test goes on without the refresh and without the
        // listeners having run.
        ASSERT_TRUE(api().login(String(u"demo"), String(u"demo123"), nullptr));
        page().refreshForward();
        m_host->listeners().fireLogin();
    }
    void logOut() {
        // The session ends before the listeners run, so whatever they do already finds the account
        // logged out.
        api().logout();
        m_host->listeners().fireLogout();
    }
    // A forward of the account on that tunnel server, made by the web API.
    webtask::Forward createForward(long long serverId) {
        // Goes straight to the API, past the page, which shows the new line only after a
        // refreshForward. A failure is recorded, but the forward is returned even then.
        webtask::Forward forward;
        EXPECT_TRUE(api().createForward(serverId, &forward));
        return forward;
    }
    // Works through the checkbox so that the page's own slot runs. Setting the state the box
    // already has emits no signal and so changes nothing.
    void enable(bool on) { child<QCheckBox>("checkBoxActiveTunnel")->setChecked(on); }
    // The "do" field of a request names its operation. The tests compare whole lists of them, so
    // an extra, a missing or a reordered request fails as well.
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (const qk::test::ApiRequest& request : m_api.requests()) {
            out.push_back(request.get("do"));
        }
        return out;
    }
    // from is an earlier calls().size() and must not exceed the present one. With 5 requests
    // before and 3 since, the result holds entries 5 to 7.
    std::vector<std::string> callsSince(size_t from) {
        const std::vector<std::string> all = calls();
        return std::vector<std::string>(all.begin() + static_cast<long>(from), all.end());
    }
    // Returns once the launch has been accepted, which can be before the game server has opened
    // its port; a test that needs the port waits for it separately.
    void startServer(const std::string& settings = "") {
        useServer(settings);
        webtask::McServerLaunchService service(&m_host->client());
        ASSERT_TRUE(service.start(&m_host->launcher())) << toUtf8(service.error());
    }
    // Chooses the line of that caption in the tunnel server dialog and
    // accepts it (no caption: accepts with no line selected).
    static void choose(QWidget* dialog, const char* caption) {
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("tabTunnelServer"));
        // The dialog opens with the account's current line selected. Without clearing it, a null
        // caption would accept that line and not test an OK with nothing selected.
        table->clearSelection();
        for (int r = 0; r < table->rowCount(); ++r) {
            if (caption != nullptr && table->item(r, 0)->text() == QString::fromUtf8(caption)) {
                table->selectRow(r);
            }
        }
        qk::test::clickChild(dialog, "btnOK");
    }

    // The tests never accept on this socket: the system completes connections to a listening
    // socket by itself. It is held for the fixture's lifetime, so the port named in the line list
    // stays open.
    qk::test::Fd m_probeTarget = qk::test::rawListener(4096);
    std::unique_ptr<TunnelForm> m_page;
};

TEST_F(TunnelFormTest, TheFormHasItsWidgetsInPlaceAndStartsLoggedOut) {
    TunnelForm& p = page();
    EXPECT_EQ(p.size(), QSize(586, 301));
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Form"));
    // The entries with empty braces sit in the two layout containers, which place them, so only
    // their name, class and parent are given.
    qk::test::expectForm(&p,
                         {
                             {"checkBoxActiveTunnel", "QCheckBox", "TunnelForm", {20, 10, 111, 16}},
                             {"widgetTunnel", "QWidget", "TunnelForm", {40, 40, 511, 241}},
                             {"label_3", "QLabel", "widgetTunnel", {70, 109, 81, 30}},
                             {"btnCopyForwardBindAddr", "QPushButton", "widgetTunnel", {364, 110, 51, 29}},
                             {"label_4", "QLabel", "widgetTunnel", {70, 150, 81, 30}},
                             {"editForwardBindAddr", "QLineEdit", "widgetTunnel", {154, 110, 211, 29}},
                             {"label_6", "QLabel", "widgetTunnel", {70, 70, 81, 30}},
                             {"horizontalLayoutWidget", "QWidget", "widgetTunnel", {153, 70, 261, 31}},
                             {"labelForwardCaption", "QLabel", "horizontalLayoutWidget", {}},
                             {"btnChangeForward", "QToolButton", "horizontalLayoutWidget", {}},
                             {"label_5", "QLabel", "widgetTunnel", {70, 30, 81, 30}},
                             {"labelAccountStatus", "QLabel", "widgetTunnel", {154, 30, 261, 30}},
                             {"horizontalLayoutWidget_2", "QWidget", "widgetTunnel", {153, 150, 261, 31}},
                             {"labelForwardStatus", "QLabel", "horizontalLayoutWidget_2", {}},
                             {"btnLogin", "QPushButton", "TunnelForm", {470, 250, 75, 26}},
                             {"labelTunnelDesc", "QLabel", "TunnelForm", {40, 40, 511, 231}},
                         });
    EXPECT_EQ(child<QCheckBox>("checkBoxActiveTunnel")->text(), QStringLiteral("开启互联网线路"));
    EXPECT_EQ(text("label_3"), "公网地址：");
    EXPECT_EQ(text("label_4"), "连接状态：");
    EXPECT_EQ(text("label_5"), "账户状态：");
    EXPECT_EQ(text("label_6"), "接入线路：");
    EXPECT_EQ(text("labelAccountStatus"), "加载中...");
    EXPECT_EQ(status(), "未连接");
    EXPECT_EQ(changeButton(), "[更换]");
    EXPECT_EQ(child<QPushButton>("btnCopyForwardBindAddr")->text(), QStringLiteral("复制"));
    EXPECT_EQ(child<QPushButton>("btnLogin")->text(), QStringLiteral("登录"));
    EXPECT_TRUE(child<QLineEdit>("editForwardBindAddr")->isReadOnly());
    // rfind with position 0 can match at the very start only, which makes this a "starts with"
    // check.
    EXPECT_TRUE(text("labelTunnelDesc")
                    .rfind("<html><head/><body><p><span style=\" font-weight:600;\">功能说明</span>", 0) ==
                0);
    EXPECT_NE(text("labelTunnelDesc").find("原端口号不能恢复。</p></body></html>"), std::string::npos);
    EXPECT_TRUE(child<QLabel>("labelTunnelDesc")->wordWrap());
    // Bottom to top: the description, the box, the login button, the panel.
    const QObjectList& children = p.children();
    std::vector<std::string> stack;
    for (QObject* object : children) {
        // children() can also hold objects that are not widgets, such as layouts, and these have
        // no place in the stacking order.
        if (object->isWidgetType()) {
            stack.push_back(object->objectName().toStdString());
        }
    }
    // The order matters because the widgets overlap. The login button spans x 470 to 545 and y 250
    // to 276; the description reaches down to y 271 and would cover most of the button if it lay
    // above it. The panel reaches y 281 and covers the button whole when it shows.
    EXPECT_EQ(stack, (std::vector<std::string>{"labelTunnelDesc", "checkBoxActiveTunnel", "btnLogin",
                                               "widgetTunnel"}));
    // Logged out: the description and the login button show, the box is
    // off and disabled.
    EXPECT_TRUE(child<QWidget>("widgetTunnel")->isHidden());
    EXPECT_FALSE(child<QCheckBox>("checkBoxActiveTunnel")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>("checkBoxActiveTunnel")->isChecked());
}

// The switch comes from "tunnel.enabled" ("true" in any case) and is
// written back on every change.
TEST_F(TunnelFormTest, TheSwitchIsReadOnceAndWrittenOnEveryChange) {
    const struct {
        const char* stored;
        bool checked;
    } cases[] = {{nullptr, false}, {"true", true}, {"TRUE", true},
                 {"True", true},   {"1", false},   {"yes", false}};
    // The absent case has to come first: the settings outlive an iteration and a null entry writes
    // nothing, so later in the list it would find the value of the case before it.
    for (const auto& c : cases) {
        if (c.stored != nullptr) {
            set("tunnel.enabled", c.stored);
        }
        // A new form for each case, since the stored value is taken over in init.
        TunnelForm form;
        form.init(m_host.get());
        auto* box = form.findChild<QCheckBox*>(QStringLiteral("checkBoxActiveTunnel"));
        EXPECT_EQ(box->isChecked(), c.checked) << (c.stored ? c.stored : "(absent)");
        if (c.checked) {
            // Checking it at start ran its slot: the value is written back.
            EXPECT_EQ(toUtf8(m_host->client().getAppProperties().get(u"tunnel.enabled")), "true");
        }
        // Flips the box to see the other value written. A stored "yes" reads as off, so the flip
        // writes "true"; a stored "TRUE" reads as on, so it writes "false".
        box->setChecked(!box->isChecked());
        EXPECT_EQ(toUtf8(m_host->client().getAppProperties().get(u"tunnel.enabled")),
                  c.checked ? "false" : "true");
    }
}

// The login and logout listeners switch the page; the logout also stops the
// forward and forgets the line, so the next account never uses this one's.
TEST_F(TunnelFormTest, LoginShowsThePanelAndLogoutForgetsTheLine) {
    page();
    logIn();
    createForward(1);
    page().refreshForward();
    page().setAccountStatus(QStringLiteral("正常"));
    // isHidden tells whether the widget itself was hidden, so it works on a page that is not on
    // screen, where isVisible would be false for the panel in both states.
    EXPECT_FALSE(child<QWidget>("widgetTunnel")->isHidden());
    EXPECT_TRUE(child<QCheckBox>("checkBoxActiveTunnel")->isEnabled());
    EXPECT_EQ(address(), "127.0.0.1:20001");

    qk::test::StandInServer tunnel;
    tunnel.answerBindAndPing();
    // Started directly on the host, as no game server runs yet and a tick would not start it. The
    // logout must stop the forward although the page did not start it.
    ASSERT_TRUE(m_host->gameForward().start(toCoreString(tunnel.address()), u"k", 1));
    logOut();
    EXPECT_FALSE(m_host->gameForward().isRunning());
    EXPECT_TRUE(child<QWidget>("widgetTunnel")->isHidden());
    EXPECT_FALSE(child<QCheckBox>("checkBoxActiveTunnel")->isEnabled());
    EXPECT_EQ(text("labelForwardCaption"), "未选择线路");
    EXPECT_EQ(changeButton(), "[添加]");
    EXPECT_EQ(address(), "");
    EXPECT_EQ(status(), "未连接");
    EXPECT_EQ(text("labelAccountStatus"), "加载中...");

    // Another account without a line: nothing of the first one starts.
    m_api.account("other", "pw");
    // The switch is on and the game server runs, so the missing line is the one thing left that
    // can keep the forward from starting. setChecked works although the box is disabled while
    // logged out.
    enable(true);
    startServer();
    ASSERT_TRUE(api().login(String(u"other"), String(u"pw"), nullptr));
    m_host->listeners().fireLogin();
    page().tick();
    EXPECT_FALSE(m_host->gameForward().isRunning());
    EXPECT_EQ(status(), "未选择线路");
}

// Logged out, the step leaves the forward, the labels and the web API alone.
TEST_F(TunnelFormTest, LoggedOutTheStepDoesNothing) {
    set("tunnel.enabled", "true");
    startServer();
    // Counted before the first page() call below, so a request made by init would show up too.
    // With the switch on and the server started, being logged out is the only reason left for tick
    // to do nothing.
    const size_t before = calls().size();
    for (int i = 0; i < 3; ++i) {
        page().tick();
    }
    EXPECT_EQ(status(), "未连接");
    EXPECT_FALSE(m_host->gameForward().isRunning());
    EXPECT_EQ(calls().size(), before);
    EXPECT_TRUE(m_host->logs().empty());
}

TEST_F(TunnelFormTest, TheLineIsReloadedAndAFailedReloadChangesNothing) {
    page();
    logIn();
    EXPECT_EQ(text("labelForwardCaption"), "未选择线路");
    EXPECT_EQ(changeButton(), "[添加]");
    EXPECT_EQ(address(), "");
    enable(true);
    // The status follows the switch at once, without a tick.
    EXPECT_EQ(status(), "未选择线路");

    const webtask::Forward forward = createForward(2);
    // Asked twice when the first answer fails.
    m_api.fail("enum_forwards", 5, "busy");
    page().refreshForward();
    EXPECT_EQ(text("labelForwardCaption"), "备用线路");
    EXPECT_EQ(changeButton(), "[更换]");
    EXPECT_EQ(address(), "127.0.0.1:" + std::to_string(forward.tunnel_bind_port));

    // Each fail() spoils one request, so two of them use up both attempts of the refresh. The line
    // is really gone by then: had either attempt got through, the caption and the address would
    // have changed.
    m_api.fail("enum_forwards", 5, "busy");
    m_api.fail("enum_forwards", 5, "busy");
    api().removeForward(forward.id);
    page().refreshForward();
    EXPECT_EQ(text("labelForwardCaption"), "备用线路");
    EXPECT_EQ(address(), "127.0.0.1:" + std::to_string(forward.tunnel_bind_port));
}

// The whole step: the forward starts once the game server has its port,
// with the line's key to the line's tunnel server, shows its delay, and
// stops with the server and with the switch.
TEST_F(TunnelFormTest, TheForwardRunsExactlyWhileEverythingIsThere) {
    qk::test::StandInServer tunnel;
    tunnel.answerBindAndPing();
    m_api.set(
        "tunnel_servers",
        R"([{"id":1,"is_active":true,"caption":"本机测试线路","domain":"demo.tunnel.example","connect_host":"127.0.0.1","connect_port":)" +
            std::to_string(tunnel.port()) + "}]");
    page();
    logIn();
    const webtask::Forward forward = createForward(1);
    page().refreshForward();
    enable(true);
    page().tick();
    EXPECT_EQ(status(), "请先启动游戏服务");

    // The delay leaves time for a tick that finds the server running but its port not yet open.
    startServer("start_delay_ms=1500\n");
    page().tick();
    EXPECT_EQ(status(), "等待游戏服务打开端口...");
    EXPECT_FALSE(m_host->gameForward().isRunning());
    ASSERT_TRUE(qk::test::waitForUi([this] { return m_host->launcher().getPort() > 0; }));
    const int port = m_host->launcher().getPort();
    page().tick();
    EXPECT_EQ(status(), "就绪");
    EXPECT_EQ(m_host->logs(), (std::vector<std::string>{"本地端口：" + std::to_string(port),
                                                        "公网地址：demo.tunnel.example:" +
                                                            std::to_string(forward.tunnel_bind_port)}));
    const int conn = tunnel.accept();
    ASSERT_GT(conn, 0);
    const qk::test::StandInPackage bind = tunnel.expect(conn);
    EXPECT_EQ(bind.cmd(), "bind");
    EXPECT_EQ(bind.get("key"), toUtf8(forward.tunnel_key));
    page().tick();
    // Either text is right here, depending on whether the answer to the first ping has already
    // arrived.
    EXPECT_TRUE(status() == "正在连接..." || status().find("ms") != std::string::npos) << status();
    ASSERT_TRUE(qk::test::waitForUi([this] {
        page().tick();
        // The length is tested first because size() is unsigned: for a text shorter than 2, size()
        // - 2 would wrap round and compare would throw. For "12ms" the comparison starts at
        // position 2.
        return status().size() > 2 && status().compare(status().size() - 2, 2, "ms") == 0;
    })) << status();
    // The notices came once.
    EXPECT_EQ(m_host->logs().size(), 2u);

    // The game server stops: the forward goes at once, the status keeps the
    // delay this tick and then says why.
    const std::string delay = status();
    m_host->launcher().terminate();
    // The tick has to wait until the launcher has noticed the exit; before that it would still
    // find a running server and leave the forward alone.
    ASSERT_TRUE(qk::test::waitForUi([this] { return !m_host->launcher().isRunning(); }));
    page().tick();
    EXPECT_FALSE(m_host->gameForward().isRunning());
    EXPECT_EQ(status(), delay);
    page().tick();
    EXPECT_EQ(status(), "请先启动游戏服务");

    // Switched off while running: stopped and said so.
    startServer();
    // The forward is started by a tick that finds the new server's port open, so the wait has to
    // keep ticking and not just pump events.
    ASSERT_TRUE(qk::test::waitForUi([this] {
        page().tick();
        return m_host->gameForward().isRunning();
    }));
    // No tick follows before the checks: the checkbox itself must stop the forward, set the status
    // and store the setting.
    enable(false);
    EXPECT_FALSE(m_host->gameForward().isRunning());
    EXPECT_EQ(status(), "未开启");
    EXPECT_EQ(toUtf8(m_host->client().getAppProperties().get(u"tunnel.enabled")), "false");
}

// A first line: chosen in the dialog and created without a question.
TEST_F(TunnelFormTest, AFirstLineIsCreatedFromTheChosenServer) {
    page();
    logIn();
    std::string dialogClass;
    ModalDriver driver([&dialogClass](QWidget* dialog) {
        dialogClass = dialog->metaObject()->className();
        choose(dialog, "备用线路");
    });
    const size_t before = calls().size();
    qk::test::clickChild(&page(), "btnChangeForward");
    EXPECT_EQ(dialogClass, "TunnelServerDialog");
    // The account had no line, so no removal is among the requests. The closing enum_forwards is
    // the page reading back the line it has just created.
    EXPECT_EQ(callsSince(before),
              (std::vector<std::string>{"enum_tunnel_servers", "create_forward", "enum_forwards"}));
    EXPECT_EQ(m_api.last().get("do"), "enum_forwards");
    EXPECT_EQ(text("labelForwardCaption"), "备用线路");
    EXPECT_EQ(changeButton(), "[更换]");
    EXPECT_EQ(address(), "127.0.0.1:20001");
    EXPECT_EQ(m_api.forwards(), 1);
}

// Changing an existing line asks first; "是" stops the forward, removes the
// old line and creates the new one.
TEST_F(TunnelFormTest, ChangingTheLineAsksThenReplacesIt) {
    page();
    logIn();
    const webtask::Forward old = createForward(1);
    page().refreshForward();
    QString question;
    bool answerYes = false;
    // One driver serves both rounds: question and answerYes are captured by reference, so setting
    // answerYes later turns the refusal into a consent. It runs in EVERY mode because a click
    // leads to two dialogs, the list and then the question.
    ModalDriver driver(
        [&](QWidget* dialog) {
            if (qstrcmp(dialog->metaObject()->className(), "TunnelServerDialog") == 0) {
                // The current line is preselected.
                auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("tabTunnelServer"));
                // Row 0 is the line with id 1, the one that old was created on.
                EXPECT_TRUE(table->item(0, 0)->isSelected());
                EXPECT_FALSE(table->item(1, 0)->isSelected());
                choose(dialog, "备用线路");
            } else {
                question = dialog->findChild<QLabel*>(QStringLiteral("labelCaption"))->text() + "|" +
                           dialog->findChild<QLabel*>(QStringLiteral("labelInfo"))->text();
                qk::test::clickChild(dialog, answerYes ? "btn_1" : "btn_2");
            }
        },
        std::chrono::milliseconds(20000), ModalDriver::Mode::EVERY);

    size_t before = calls().size();
    qk::test::clickChild(&page(), "btnChangeForward");
    EXPECT_EQ(question.toStdString(),
              "警告|线路修改后，域名(ip)和端口都将变更，即使再重新改回旧的线路，原有的端口号也将重新"
              "分配。\n确认要变更线路？");
    // After the refusal the list is the only thing that was asked for; the old line has not been
    // touched.
    EXPECT_EQ(callsSince(before), std::vector<std::string>{"enum_tunnel_servers"});
    EXPECT_EQ(text("labelForwardCaption"), "本机测试线路");

    answerYes = true;
    qk::test::StandInServer tunnel;
    tunnel.answerBindAndPing();
    // No game server runs in this test, so the forward is started by hand with the old line's key,
    // to have something that the change must stop.
    ASSERT_TRUE(m_host->gameForward().start(toCoreString(tunnel.address()), old.tunnel_key, 1));
    before = calls().size();
    qk::test::clickChild(&page(), "btnChangeForward");
    EXPECT_FALSE(m_host->gameForward().isRunning());
    EXPECT_EQ(callsSince(before), (std::vector<std::string>{"enum_tunnel_servers", "remove_forward",
                                                            "create_forward", "enum_forwards"}));
    const std::vector<qk::test::ApiRequest> requests = m_api.requests();
    // before also indexes the full request list: before + 0 is the list of servers, before + 1 the
    // removal and before + 2 the creation.
    EXPECT_EQ(requests[before + 1].get("forward_id"), std::to_string(old.id));
    EXPECT_EQ(requests[before + 2].get("tunnel_server_id"), "2");
    EXPECT_EQ(text("labelForwardCaption"), "备用线路");
    // The replacement gets a port of its own: the first line had 20001, this one has 20002.
    EXPECT_EQ(address(), "127.0.0.1:20002");
    EXPECT_EQ(m_api.forwards(), 1);
}

// The current line again, a cancel and an OK without a line change nothing
// and call nothing but the list.
TEST_F(TunnelFormTest, NoChoiceLeavesTheLineAlone) {
    page();
    logIn();
    createForward(1);
    page().refreshForward();
    const struct {
        const char* what;
        const char* caption;
        const char* button;
    } cases[] = {{"the same line", "本机测试线路", "btnOK"},
                 {"no line selected", nullptr, "btnOK"},
                 {"cancel", "备用线路", "btnCancel"},
                 {"close", "备用线路", "btnClose"}};
    for (const auto& c : cases) {
        ModalDriver driver([&c](QWidget* dialog) {
            if (std::string(c.button) == "btnOK") {
                choose(dialog, c.caption);
            } else {
                qk::test::clickChild(dialog, c.button);
            }
        });
        const size_t before = calls().size();
        qk::test::clickChild(&page(), "btnChangeForward");
        // Without this check a case could pass although its dialog was never answered.
        EXPECT_TRUE(driver.fired()) << c.what;
        EXPECT_EQ(callsSince(before), std::vector<std::string>{"enum_tunnel_servers"}) << c.what;
        EXPECT_EQ(text("labelForwardCaption"), "本机测试线路") << c.what;
        EXPECT_EQ(m_api.forwards(), 1) << c.what;
    }
}

// Failures of the web API are shown with its message (a failed removal
// with its own, though the page reloads before the box); a failed removal
// creates nothing, a failed creation leaves the page without a line.
TEST_F(TunnelFormTest, WebApiFailuresAreShownWithTheirMessage) {
    page();
    logIn();
    createForward(1);
    page().refreshForward();
    std::vector<std::string> boxes;
    ModalDriver driver(
        [&boxes](QWidget* dialog) {
            // The handler sorts the dialogs into three kinds: the line list gets a new choice, the
            // warning is confirmed, and anything else is recorded as an error box and closed. An
            // unexpected box thus ends up in boxes and fails the comparison.
            if (qstrcmp(dialog->metaObject()->className(), "TunnelServerDialog") == 0) {
                choose(dialog, "备用线路");
                return;
            }
            const QString caption = dialog->findChild<QLabel*>(QStringLiteral("labelCaption"))->text();
            if (caption == QStringLiteral("警告")) {
                qk::test::clickChild(dialog, "btn_1");
                return;
            }
            boxes.push_back(caption.toStdString() + "|" +
                            dialog->findChild<QLabel*>(QStringLiteral("labelInfo"))->text().toStdString());
            qk::test::clickChild(dialog, "btn_2");
        },
        std::chrono::milliseconds(30000), ModalDriver::Mode::EVERY);

    // Queued twice because the page asks for the list again when the first answer fails; with one
    // failure the second request would bring the list and no error would show.
    m_api.fail("enum_tunnel_servers", 7, "线路列表暂不可用");
    m_api.fail("enum_tunnel_servers", 7, "线路列表暂不可用");
    size_t before = calls().size();
    qk::test::clickChild(&page(), "btnChangeForward");
    EXPECT_EQ(boxes, std::vector<std::string>{"查询失败|线路列表暂不可用"});
    EXPECT_EQ(callsSince(before), (std::vector<std::string>{"enum_tunnel_servers", "enum_tunnel_servers"}));

    boxes.clear();
    // One failure is enough here, as a removal is not repeated, and neither is the creation
    // further down.
    m_api.fail("remove_forward", 8, "删除失败了");
    before = calls().size();
    qk::test::clickChild(&page(), "btnChangeForward");
    EXPECT_EQ(boxes, std::vector<std::string>{"删除旧映射失败|删除失败了"});
    EXPECT_EQ(callsSince(before),
              (std::vector<std::string>{"enum_tunnel_servers", "remove_forward", "enum_forwards"}));
    EXPECT_EQ(text("labelForwardCaption"), "本机测试线路");

    boxes.clear();
    // The removal has already gone through when the creation fails, so there is no old line to
    // fall back on, and the reload leaves the page empty.
    m_api.fail("create_forward", 9, "端口已用完");
    before = calls().size();
    qk::test::clickChild(&page(), "btnChangeForward");
    EXPECT_EQ(boxes, std::vector<std::string>{"创建新映射失败|端口已用完"});
    EXPECT_EQ(callsSince(before), (std::vector<std::string>{"enum_tunnel_servers", "remove_forward",
                                                            "create_forward", "enum_forwards"}));
    EXPECT_EQ(text("labelForwardCaption"), "未选择线路");
    EXPECT_EQ(changeButton(), "[添加]");
    EXPECT_EQ(m_api.forwards(), 0);
}

// Copying puts the public address on the clipboard, an empty one too, and
// the notice shows for half a second (COPY_NOTICE_MS) either way.
TEST_F(TunnelFormTest, CopyPutsTheAddressOnTheClipboardWithANotice) {
    page();
    logIn();
    // A known text goes in first, so that an empty clipboard afterwards proves the empty address
    // was really copied.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    qk::test::clickChild(&page(), "btnCopyForwardBindAddr");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    createForward(1);
    page().refreshForward();
    qk::test::clickChild(&page(), "btnCopyForwardBindAddr");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("127.0.0.1:20001"));
    using Notice = qk::test::TestPageHost::Notice;
    EXPECT_EQ(host().notices(), (std::vector<Notice>{{"已复制到剪贴板", TunnelForm::COPY_NOTICE_MS},
                                                     {"已复制到剪贴板", TunnelForm::COPY_NOTICE_MS}}));
    EXPECT_TRUE(host().pendingTexts().empty());
}

TEST_F(TunnelFormTest, TheLoginButtonAsksTheWindowToLogIn) {
    qk::test::clickChild(&page(), "btnLogin");
    EXPECT_EQ(host().logins, 1);
}

// The account status and the description come from the web API: their
// links open only when they are web pages.
TEST_F(TunnelFormTest, LinksOfTheServersTextsOpenOnlyWebPages) {
    // In place before the first link is activated, so the pages are noted here and do not open on
    // the desktop.
    qk::test::UrlCatcher catcher;
    page().setAccountStatus(QStringLiteral("<a href='http://www.quorvik.example/vip'>开通</a>"));
    page().setTunnelDesc(QStringLiteral("<a href='file:///etc/passwd'>说明</a>"));
    // With openExternalLinks on, QLabel would open links by itself without emitting linkActivated,
    // and the page would have no chance to refuse one.
    EXPECT_FALSE(child<QLabel>("labelAccountStatus")->openExternalLinks());
    EXPECT_FALSE(child<QLabel>("labelTunnelDesc")->openExternalLinks());
    for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "https://www.quorvik.example/a"}) {
        // Emitting the signal takes the place of a click, so the links tried need not occur in the
        // label's text.
        emit child<QLabel>("labelTunnelDesc")->linkActivated(QString::fromLatin1(link));
    }
    emit child<QLabel>("labelAccountStatus")->linkActivated(QStringLiteral("http://www.quorvik.example/vip"));
    // Four links were activated and two may open: the file and javascript ones must leave no
    // entry. The https link comes first because the description's links were activated before the
    // account status's.
    ASSERT_EQ(catcher.urls().size(), 2);
    EXPECT_EQ(catcher.urls()[0], QUrl(QStringLiteral("https://www.quorvik.example/a")));
    EXPECT_EQ(catcher.urls()[1], QUrl(QStringLiteral("http://www.quorvik.example/vip")));
}

} // namespace
