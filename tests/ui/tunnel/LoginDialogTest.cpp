#include "ui/tunnel/LoginDialog.h"

#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/ui/common/support/FormCheck.h"
#include "tests/ui/common/support/UiTestSupport.h"
#include "tests/ui/support/TestPageHost.h"
#include "tests/webtask/support/ApiStandIn.h"
#include "tests/webtask/support/SandboxPaths.h"
#include "util/Properties.h"
#include "webtask/service/Client.h"
#include "webtask/util/DataProtection.h"
#include "webtask/util/RememberedPassword.h"

namespace {

using qk::test::ModalDriver;
using qk::test::toCoreString;
using qk::test::toUtf8;

// A message box as the user saw it.
struct Box {
    QString caption;
    QString text;
    // What was caught of the desktop's pages when the box showed.
    int pagesOpenedBefore = 0;
};

class LoginDialogTest : public qk::test::SandboxTest {
protected:
    LoginDialogTest()
        : m_paths(qk::test::sandboxPaths(toCoreString(m_sandbox.path()), toCoreString(m_api.host()))),
          m_ready(qk::test::makeSandboxFolders(m_paths)) {}

    qk::test::TestPageHost& host() {
        if (!m_host) {
            m_host = std::make_unique<qk::test::TestPageHost>(m_paths);
        }
        return *m_host;
    }
    // The user settings as the file holds them now.
    std::string userSetting(const char* key) {
        return toUtf8(qk::util::Properties(m_paths.USER_PROPERTIES_FILE, true).get(toCoreString(key)));
    }
    // Through the host's settings, as the program changes them.
    void setUserSetting(const char* key, const std::string& value) {
        host().client().getUserProperties().set(toCoreString(key), toCoreString(value));
    }
    webtask::DataProtection protection() const { return webtask::DataProtection(m_paths.PASSWORD_KEY_FILE); }
    std::string remembered(const std::string& password) {
        return toUtf8(webtask::RememberedPassword::store(toCoreString(password), protection()));
    }
    std::string readBack(const std::string& stored) {
        return toUtf8(webtask::RememberedPassword::read(toCoreString(stored), protection()).password);
    }
    int logins() {
        int n = 0;
        for (const qk::test::ApiRequest& request : m_api.requests()) {
            n += request.get("do") == "login" ? 1 : 0;
        }
        return n;
    }
    template <typename T> static T* child(QWidget* dialog, const char* name) {
        return qk::test::namedChild<T>(dialog, name);
    }
    // Runs the dialog: every message box is recorded and answered with its
    // last button; the dialog itself is left to the test's action, run once
    // it shows and again after each box. Two drivers, since a box that the
    // action opens shows while the action's own timer call still runs.
    int run(LoginDialog& dialog, const std::function<void(QWidget*)>& onDialog = {}) {
        ModalDriver boxes(
            [this](QWidget* modal) {
                if (qstrcmp(modal->metaObject()->className(), "MessageDialog") == 0) {
                    m_boxes.push_back({child<QLabel>(modal, "labelCaption")->text(),
                                       child<QLabel>(modal, "labelInfo")->text(),
                                       static_cast<int>(m_catcher.urls().size())});
                    qk::test::clickChild(modal, "btn_2");
                }
            },
            std::chrono::milliseconds(20000), ModalDriver::Mode::EVERY);
        std::unique_ptr<ModalDriver> actor;
        if (onDialog) {
            actor = std::make_unique<ModalDriver>(
                [&onDialog](QWidget* modal) {
                    if (qstrcmp(modal->metaObject()->className(), "LoginDialog") == 0) {
                        onDialog(modal);
                    }
                },
                std::chrono::milliseconds(20000), ModalDriver::Mode::EVERY);
        }
        return dialog.exec();
    }

    qk::test::ApiStandIn m_api;
    webtask::Paths m_paths;
    bool m_ready;
    std::unique_ptr<qk::test::TestPageHost> m_host;
    qk::test::UrlCatcher m_catcher;
    std::vector<Box> m_boxes;
};

TEST_F(LoginDialogTest, TheFormHasItsWidgetsInPlace) {
    LoginDialog dialog(&host());
    EXPECT_EQ(dialog.size(), QSize(374, 300));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dialog"));
    qk::test::expectForm(&dialog,
                         {
                             {"widgetBackground", "QWidget", "LoginDialog", {0, 0, 374, 300}},
                             {"label_2", "QLabel", "widgetBackground", {32, 167, 61, 29}},
                             {"editPwd", "QLineEdit", "widgetBackground", {97, 196, 181, 31}},
                             {"label_3", "QLabel", "widgetBackground", {32, 197, 61, 29}},
                             {"btnLogin", "QPushButton", "widgetBackground", {97, 235, 181, 31}},
                             {"editUser", "QLineEdit", "widgetBackground", {97, 166, 181, 31}},
                             {"imgMainBanner", "QWidget", "widgetBackground", {7, 7, 360, 150}},
                             {"btnClose", "QToolButton", "imgMainBanner", {332, 0, 28, 28}},
                             {"linkRegister", "QToolButton", "widgetBackground", {286, 172, 51, 21}},
                             {"linkForgotPwd", "QToolButton", "widgetBackground", {286, 202, 51, 21}},
                         });
    EXPECT_EQ(child<QLabel>(&dialog, "label_2")->text(), QStringLiteral("账户："));
    EXPECT_EQ(child<QLabel>(&dialog, "label_3")->text(), QStringLiteral("密码："));
    auto* pwd = child<QLineEdit>(&dialog, "editPwd");
    EXPECT_EQ(pwd->echoMode(), QLineEdit::Password);
    EXPECT_EQ(pwd->placeholderText(), QStringLiteral("请输入密码"));
    EXPECT_EQ(child<QLineEdit>(&dialog, "editUser")->placeholderText(),
              QStringLiteral("手机 / 邮箱 / Quorvik通行证"));
    auto* login = child<QPushButton>(&dialog, "btnLogin");
    EXPECT_EQ(login->text(), QStringLiteral("登录"));
    EXPECT_TRUE(login->isDefault());
    EXPECT_TRUE(login->autoDefault());
    EXPECT_EQ(login->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(child<QToolButton>(&dialog, "linkRegister")->text(), QStringLiteral("注册账号"));
    EXPECT_EQ(child<QToolButton>(&dialog, "linkForgotPwd")->text(), QStringLiteral("忘记密码"));
    // The tab order runs down the form and ends on the close button.
    std::vector<std::string> order;
    QWidget* at = child<QLineEdit>(&dialog, "editUser");
    for (int i = 0; i < 6; ++i) {
        order.push_back(at->objectName().toStdString());
        at = at->nextInFocusChain();
        while (at->focusPolicy() == Qt::NoFocus) {
            at = at->nextInFocusChain();
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"editUser", "editPwd", "btnLogin", "linkRegister",
                                               "linkForgotPwd", "btnClose"}));
}

// A remembered account and password log in as soon as the dialog runs; the
// server's message shows, both stay remembered, the password protected.
TEST_F(LoginDialogTest, ARememberedAccountLogsInByItself) {
    setUserSetting("user.name", "demo");
    setUserSetting("user.pwd", remembered("demo123"));
    LoginDialog dialog(&host());
    EXPECT_EQ(child<QLineEdit>(&dialog, "editUser")->text(), QStringLiteral("demo"));
    EXPECT_EQ(child<QLineEdit>(&dialog, "editPwd")->text(), QStringLiteral("demo123"));
    EXPECT_EQ(run(dialog), QDialog::Accepted);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("登录成功"));
    EXPECT_EQ(logins(), 1);
    const qk::test::ApiRequest request = m_api.last();
    EXPECT_EQ(request.get("name"), "demo");
    EXPECT_FALSE(host().client().getApiClient().sessionId().isEmpty());
    EXPECT_EQ(userSetting("user.name"), "demo");
    EXPECT_EQ(readBack(userSetting("user.pwd")), "demo123");
}

// Values an older version wrote in the plain form are read, rewritten
// protected at once, and log in as before.
TEST_F(LoginDialogTest, TheOlderPlainFormIsRewrittenProtected) {
    setUserSetting("user.name", "demo");
    setUserSetting("user.pwd", "ZGVtbzEyMw==");
    LoginDialog dialog(&host());
    EXPECT_EQ(child<QLineEdit>(&dialog, "editPwd")->text(), QStringLiteral("demo123"));
    const std::string rewritten = userSetting("user.pwd");
    EXPECT_NE(rewritten, "ZGVtbzEyMw==");
    EXPECT_EQ(readBack(rewritten), "demo123");
    EXPECT_EQ(qk::test::Sandbox::read(toUtf8(m_paths.USER_PROPERTIES_FILE)).find("ZGVtbzEyMw=="),
              std::string::npos);
    m_api.merge("login", R"("msg":"")");
    EXPECT_EQ(run(dialog), QDialog::Accepted);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(logins(), 1);
}

// Only what can be read is filled in, and nothing logs in without both.
TEST_F(LoginDialogTest, WithoutBothValuesNothingLogsInByItself) {
    const std::string lostKeyValue = remembered("demo123");
    ASSERT_EQ(unlink(toUtf8(m_paths.PASSWORD_KEY_FILE).c_str()), 0);
    const struct {
        const char* what;
        std::string name;
        std::string pwd;
        const char* shownPwd;
    } cases[] = {
        {"nothing remembered", "", "", ""},
        {"only the name", "demo", "", ""},
        {"only a password", "", remembered("demo123"), "demo123"},
        {"a password whose key is lost", "demo", lostKeyValue, ""},
        {"a value that is no text", "demo", "//4=", ""},
    };
    for (const auto& c : cases) {
        setUserSetting("user.name", c.name);
        setUserSetting("user.pwd", c.pwd);
        LoginDialog dialog(&host());
        EXPECT_EQ(child<QLineEdit>(&dialog, "editUser")->text().toStdString(), c.name) << c.what;
        EXPECT_EQ(child<QLineEdit>(&dialog, "editPwd")->text().toStdString(), c.shownPwd) << c.what;
        const int result = run(dialog, [](QWidget* d) {
            // Due after the dialog's own 1 ms start-up timer, which timers
            // run before it: a login that one started would come first.
            QTimer::singleShot(2, d, &QWidget::close);
        });
        EXPECT_EQ(result, QDialog::Rejected) << c.what;
        // A value that does not open is kept as it is, not rewritten.
        EXPECT_EQ(userSetting("user.pwd"), c.pwd) << c.what;
    }
    EXPECT_EQ(logins(), 0);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(LoginDialogTest, AnEmptyFieldIsRefusedWithoutARequest) {
    LoginDialog dialog(&host());
    const int result = run(dialog, [](QWidget* d) {
        child<QLineEdit>(d, "editUser")->setText(QStringLiteral("demo"));
        qk::test::clickChild(d, "btnLogin");
        // The box has been answered; the dialog waits for the next try.
        d->close();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("请输入正确的帐户和密码。"));
    EXPECT_EQ(m_api.count(), 0);
}

// A refused login shows the server's reason, then opens the page the reply
// named; the dialog stays open and nothing is remembered.
TEST_F(LoginDialogTest, ARefusedLoginSaysWhyAndStaysOpen) {
    setUserSetting("user.name", "old");
    m_api.set("login_url", R"("http://www.quorvik.example/help?q=a%20b%E4%B8%AD")");
    LoginDialog dialog(&host());
    bool stillOpen = false;
    const int result = run(dialog, [&stillOpen](QWidget* d) {
        if (child<QLineEdit>(d, "editPwd")->text().isEmpty()) {
            child<QLineEdit>(d, "editUser")->setText(QStringLiteral("demo"));
            child<QLineEdit>(d, "editPwd")->setText(QStringLiteral("wrong"));
            qk::test::clickChild(d, "btnLogin");
            stillOpen = d->isVisible();
            d->close();
        }
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, QStringLiteral("登录失败"));
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("用户名或密码错误"));
    // The error came first, then the page, as the server encoded it.
    EXPECT_EQ(m_boxes[0].pagesOpenedBefore, 0);
    ASSERT_EQ(m_catcher.urls().size(), 1);
    EXPECT_EQ(m_catcher.urls()[0].toEncoded().toStdString(),
              "http://www.quorvik.example/help?q=a%20b%E4%B8%AD");
    EXPECT_EQ(userSetting("user.name"), "old");
    EXPECT_EQ(userSetting("user.pwd"), "");
    EXPECT_TRUE(host().client().getApiClient().sessionId().isEmpty());
}

// A page the reply names opens only when it is a web page; a success with
// an empty message shows no box.
TEST_F(LoginDialogTest, OnlyWebPagesOfTheReplyOpen) {
    const struct {
        const char* url;
        bool opened;
    } cases[] = {{"https://www.quorvik.example/welcome", true},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"zolv-update:run", false}};
    for (const auto& c : cases) {
        m_api.set("login_url", "\"" + std::string(c.url) + "\"");
        m_api.merge("login", R"("msg":"")");
        setUserSetting("user.name", "demo");
        setUserSetting("user.pwd", remembered("demo123"));
        host().client().getApiClient().logout();
        const int before = static_cast<int>(m_catcher.urls().size());
        LoginDialog dialog(&host());
        EXPECT_EQ(run(dialog), QDialog::Accepted) << c.url;
        EXPECT_EQ(static_cast<int>(m_catcher.urls().size()) - before, c.opened ? 1 : 0) << c.url;
    }
    EXPECT_TRUE(m_boxes.empty());
}

// A password with characters outside ASCII survives the round trip: typed,
// remembered, shown again and logged in with.
TEST_F(LoginDialogTest, APasswordOutsideAsciiIsRememberedAsTyped) {
    m_api.account("玩家", "密码pässwörd");
    {
        LoginDialog dialog(&host());
        EXPECT_EQ(run(dialog,
                      [](QWidget* d) {
                          if (child<QLineEdit>(d, "editUser")->text().isEmpty()) {
                              child<QLineEdit>(d, "editUser")->setText(QStringLiteral("玩家"));
                              child<QLineEdit>(d, "editPwd")->setText(QStringLiteral("密码pässwörd"));
                              qk::test::clickChild(d, "btnLogin");
                          }
                      }),
                  QDialog::Accepted);
    }
    EXPECT_EQ(userSetting("user.name"), "玩家");
    EXPECT_EQ(readBack(userSetting("user.pwd")), "密码pässwörd");
    host().client().getApiClient().logout();
    LoginDialog again(&host());
    EXPECT_EQ(child<QLineEdit>(&again, "editPwd")->text(), QStringLiteral("密码pässwörd"));
    EXPECT_EQ(run(again), QDialog::Accepted);
    EXPECT_EQ(logins(), 2);
}

// When the password cannot be protected, it is not remembered at all.
TEST_F(LoginDialogTest, APasswordThatCannotBeProtectedIsNotRemembered) {
    ASSERT_EQ(mkdir(toUtf8(m_paths.PASSWORD_KEY_FILE).c_str(), 0700), 0);
    m_api.merge("login", R"("msg":"")");
    LoginDialog dialog(&host());
    EXPECT_EQ(run(dialog,
                  [](QWidget* d) {
                      child<QLineEdit>(d, "editUser")->setText(QStringLiteral("demo"));
                      child<QLineEdit>(d, "editPwd")->setText(QStringLiteral("demo123"));
                      qk::test::clickChild(d, "btnLogin");
                  }),
              QDialog::Accepted);
    EXPECT_EQ(userSetting("user.name"), "demo");
    EXPECT_EQ(userSetting("user.pwd"), "");
    EXPECT_EQ(qk::test::Sandbox::read(toUtf8(m_paths.USER_PROPERTIES_FILE)).find("demo123"),
              std::string::npos);
}

// A key file cut short (empty after a power cut) no longer opens the
// remembered password, so the dialog asks again; the next login makes a new
// key and is remembered under it.
TEST_F(LoginDialogTest, UnderABrokenKeyThePasswordIsAskedAgainAndTheNextLoginRemembersIt) {
    setUserSetting("user.name", "demo");
    setUserSetting("user.pwd", remembered("demo123"));
    m_sandbox.writeAt(toUtf8(m_paths.PASSWORD_KEY_FILE), "", 0600);
    m_api.merge("login", R"("msg":"")");
    {
        LoginDialog dialog(&host());
        EXPECT_EQ(child<QLineEdit>(&dialog, "editUser")->text(), QStringLiteral("demo"));
        EXPECT_TRUE(child<QLineEdit>(&dialog, "editPwd")->text().isEmpty());
        EXPECT_EQ(run(dialog,
                      [](QWidget* d) {
                          child<QLineEdit>(d, "editPwd")->setText(QStringLiteral("demo123"));
                          qk::test::clickChild(d, "btnLogin");
                      }),
                  QDialog::Accepted);
    }
    EXPECT_EQ(logins(), 1);
    EXPECT_EQ(readBack(userSetting("user.pwd")), "demo123");
    EXPECT_EQ(qk::test::Sandbox::read(toUtf8(m_paths.PASSWORD_KEY_FILE)).size(),
              static_cast<size_t>(webtask::DataProtection::KEY_BYTES));
    host().client().getApiClient().logout();
    LoginDialog again(&host());
    EXPECT_EQ(run(again), QDialog::Accepted);
    EXPECT_EQ(logins(), 2);
}

// The password is remembered only with its name: a name that the settings
// file refuses leaves the remembered pair as it was, never the old name
// beside the new password.
TEST_F(LoginDialogTest, APasswordIsRememberedOnlyWithItsName) {
    setUserSetting("user.name", "demo");
    setUserSetting("user.pwd", remembered("demo123"));
    m_api.account("a{b", "other");
    m_api.merge("login", R"("msg":"")");
    {
        // The fields as the user changed them before the remembered account
        // logs in by itself.
        LoginDialog dialog(&host());
        child<QLineEdit>(&dialog, "editUser")->setText(QStringLiteral("a{b"));
        child<QLineEdit>(&dialog, "editPwd")->setText(QStringLiteral("other"));
        EXPECT_EQ(run(dialog), QDialog::Accepted);
    }
    EXPECT_EQ(m_api.requests().back().get("name"), "a{b");
    EXPECT_EQ(userSetting("user.name"), "demo");
    EXPECT_EQ(readBack(userSetting("user.pwd")), "demo123");
}

TEST_F(LoginDialogTest, TheLinksOpenTheSitesPagesThroughTheWindow) {
    LoginDialog dialog(&host());
    qk::test::clickChild(&dialog, "linkRegister");
    qk::test::clickChild(&dialog, "linkForgotPwd");
    ASSERT_EQ(host().urls().size(), 2u);
    EXPECT_NE(host().urls()[0].find("/entry?target=reg"), std::string::npos) << host().urls()[0];
    EXPECT_NE(host().urls()[1].find("/entry?target=forgot"), std::string::npos) << host().urls()[1];
    EXPECT_EQ(host().urls()[0].rfind("http://", 0), 0u);
    EXPECT_EQ(run(dialog, [](QWidget* d) { qk::test::clickChild(d, "btnClose"); }), QDialog::Rejected);
}

} // namespace
