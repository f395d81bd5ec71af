/*
 * Drives the settings dialog and compares three places: its widgets, the host's settings and the
 * server folder in the sandbox. Settings are put in place first, open() then builds and shows the
 * dialog without blocking, and clicks run as plain calls, with DialogScript answering the dialogs
 * they open in turn. Fields reach the settings through OK, while changing the jar and a fresh
 * install store the jar at once. Reset and fresh install also touch the server's files, are
 * refused while the server runs, and report success as a notice on the host.
 */
#include "ui/settings/SettingDialog.h"

#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"
#include "tests/ui/common/support/DialogScript.h"
#include "tests/ui/common/support/FormCheck.h"
#include "tests/ui/common/support/UiTestSupport.h"
#include "tests/ui/support/ServerPageFixture.h"
#include "webtask/service/McServerLaunchService.h"
#include "webtask/util/HostSettings.h"

namespace {

using qk::test::DialogScript;
using qk::test::Sandbox;
using qk::test::toCoreString;
using qk::test::toUtf8;
using Notice = qk::test::TestPageHost::Notice;

// Works on a sandboxed server folder and settings file from the base fixture. Values go in through
// set(), and come out through setting() for the live value or settingsFile() for what is on disk.
class SettingDialogTest : public qk::test::ServerPageFixture {
protected:
    // The defaults a reset copies into the server folder. Their content, "default", lets tests
    // tell a restored file from one they wrote themselves.
    SettingDialogTest() { m_sandbox.writeAt(toUtf8(m_paths.DEFAULT_DIR) + "/server.properties", "default"); }

    // Uses show() and not exec(), so the test body keeps control and can still ask for result()
    // and isVisible() after a click. Settings a test wants to see in the fields must be set before
    // this call. The dialog belongs to the caller and goes away before the fixture's host does.
    std::unique_ptr<SettingDialog> open() {
        auto dialog = std::make_unique<SettingDialog>(m_host.get());
        dialog->show();
        return dialog;
    }
    template <typename T> static T* child(QWidget* d, const char* name) {
        return qk::test::namedChild<T>(d, name);
    }
    static QString text(QWidget* d, const char* name) { return child<QLineEdit>(d, name)->text(); }
    static bool checked(QWidget* d, const char* name) { return child<QCheckBox>(d, name)->isChecked(); }
    std::string setting(const char* key) {
        return toUtf8(m_host->client().getAppProperties().get(toCoreString(key)));
    }
    // The file as text. Comparing it before and after a click shows whether anything in it
    // changed, whichever key it was.
    std::string settingsFile() const { return Sandbox::read(toUtf8(m_paths.PROPERTIES_FILE)); }
    // A game server that runs, started the way the console page starts it.
    void startServer() {
        // Prepares the server before launching it; afterwards "jar.path" is "server.jar", which
        // the refusal test relies on.
        useServer();
        ASSERT_TRUE(webtask::McServerLaunchService(&m_host->client()).start(&m_host->launcher()));
    }
    // Launches what startServer() has already prepared, for use after the launcher was terminated.
    void startServerAgain() {
        ASSERT_TRUE(webtask::McServerLaunchService(&m_host->client()).start(&m_host->launcher()));
    }
};

TEST_F(SettingDialogTest, TheFormHasItsWidgetsInPlaceAndOpensOnTheFirstTab) {
    auto d = open();
    EXPECT_EQ(d->size(), QSize(435, 330));
    EXPECT_EQ(d->objectName(), QStringLiteral("SettingDialog"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Dialog"));
    // Qt's own name for the stack inside a QTabWidget. The pages are children of that stack and
    // not of tabMain, and their rectangles are left empty because the tab widget sizes them.
    const char* const pages = "qt_tabwidget_stackedwidget";
    qk::test::expectForm(d.get(),
                         {
                             {"widgetBackground", "QWidget", "SettingDialog", {0, 0, 435, 330}},
                             {"imgBanner", "QWidget", "widgetBackground", {7, 7, 421, 28}},
                             {"labelCaption", "QLabel", "imgBanner", {6, 4, 201, 21}},
                             {"btnClose", "QToolButton", "imgBanner", {393, 0, 28, 28}},
                             {"widget", "QWidget", "widgetBackground", {17, 276, 401, 41}},
                             {"btnOK", "QPushButton", "widget", {250, 10, 71, 26}},
                             {"btnCancel", "QPushButton", "widget", {330, 10, 71, 26}},
                             {"tabMain", "QTabWidget", "widgetBackground", {7, 36, 421, 231}},
                             {"tabGame", "QWidget", pages, {}},
                             {"label_8", "QLabel", "tabGame", {16, 20, 61, 30}},
                             {"btnChangeJar", "QPushButton", "tabGame", {350, 20, 51, 29}},
                             {"lineEditJar", "QLineEdit", "tabGame", {80, 20, 271, 29}},
                             {"btnClearData", "QPushButton", "tabGame", {170, 60, 71, 26}},
                             {"btnReInstall", "QPushButton", "tabGame", {250, 60, 101, 26}},
                             {"btnOpenDir", "QPushButton", "tabGame", {80, 60, 81, 26}},
                             {"label_9", "QLabel", "tabGame", {16, 100, 61, 30}},
                             {"btnDownloadPlugins", "QPushButton", "tabGame", {80, 130, 71, 26}},
                             {"btnDownloadMods", "QPushButton", "tabGame", {160, 130, 71, 26}},
                             {"label_5", "QLabel", "tabGame", {80, 109, 291, 16}},
                             {"tabService", "QWidget", pages, {}},
                             {"checkBoxRestartOnError", "QCheckBox", "tabService", {20, 25, 131, 18}},
                             {"checkBoxClearLog", "QCheckBox", "tabService", {20, 60, 121, 18}},
                             {"checkBoxAutoConfirm", "QCheckBox", "tabService", {20, 95, 241, 18}},
                             {"checkBoxShowLastEnter", "QCheckBox", "tabService", {20, 130, 161, 18}},
                             {"checkBoxBanEnabled", "QCheckBox", "tabService", {20, 165, 101, 18}},
                             {"linkBan", "QToolButton", "tabService", {120, 165, 51, 18}},
                             {"tabJava", "QWidget", pages, {}},
                             {"checkBoxAutoJava", "QCheckBox", "tabJava", {20, 25, 91, 18}},
                             {"widgetManuJava", "QWidget", "tabJava", {30, 50, 361, 151}},
                             {"lineEditJavaParamsXmx", "QLineEdit", "widgetManuJava", {74, 90, 67, 29}},
                             {"btnJreSelect", "QPushButton", "widgetManuJava", {320, 10, 31, 29}},
                             {"lineEditJavaParams", "QLineEdit", "widgetManuJava", {74, 50, 277, 29}},
                             {"label_3", "QLabel", "widgetManuJava", {10, 90, 61, 30}},
                             {"label", "QLabel", "widgetManuJava", {10, 10, 61, 30}},
                             {"label_2", "QLabel", "widgetManuJava", {10, 50, 61, 30}},
                             {"lineEditJavaPath", "QLineEdit", "widgetManuJava", {74, 10, 247, 29}},
                             {"label_4", "QLabel", "widgetManuJava", {154, 90, 31, 30}},
                         });
    auto* tabs = child<QTabWidget>(d.get(), "tabMain");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(tabs->documentMode());
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("游戏"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("服务"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("环境"));
    EXPECT_EQ(child<QLabel>(d.get(), "labelCaption")->text(), QStringLiteral("设置"));
    EXPECT_TRUE(child<QLineEdit>(d.get(), "lineEditJar")->isReadOnly());
    EXPECT_TRUE(child<QLineEdit>(d.get(), "lineEditJavaPath")->isReadOnly());
    EXPECT_EQ(child<QLineEdit>(d.get(), "lineEditJar")->placeholderText(), QStringLiteral("JAR核心文件"));
    EXPECT_EQ(child<QLineEdit>(d.get(), "lineEditJavaParams")->placeholderText(), QStringLiteral("无"));
    // The runtime's program is "java" on this system.
    EXPECT_EQ(child<QLineEdit>(d.get(), "lineEditJavaPath")->placeholderText(),
              QStringLiteral("完整文件路径(java)"));
    EXPECT_EQ(child<QCheckBox>(d.get(), "checkBoxAutoConfirm")->text(),
              QStringLiteral("自动确认物品转换或删除(/fml confirm)"));
    // Push buttons in a dialog are auto-default, and the default mark moves to the one that has
    // focus. After show() it may therefore sit on a button other than btnOK, so three places are
    // accepted.
    EXPECT_TRUE(child<QPushButton>(d.get(), "btnOK")->isDefault() ||
                child<QPushButton>(d.get(), "btnChangeJar")->isDefault() ||
                child<QPushButton>(d.get(), "btnJreSelect")->isDefault());
    for (QAbstractButton* button : d->findChildren<QAbstractButton*>()) {
        // The tab bar creates scroll buttons of its own, which are no part of the form and keep
        // their normal cursor.
        if (button->parentWidget() != static_cast<QWidget*>(tabs->tabBar())) {
            EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor) << button->objectName().toStdString();
        }
    }
}

TEST_F(SettingDialogTest, EveryFieldShowsItsKeyWithTheHeapOptionsCutOutOfTheParameters) {
    set("jar.path", "forge.jar");
    set("console.restart_on_error", "TRUE");
    set("console.clear_log", "true");
    set("console.auto_confirm", "yes");
    set("console.show_last_enter", "True");
    set("console.ban.enabled", "false");
    set("java.path", "/opt/jdk/bin/java");
    set("java.params", "-Xmx2G -Dfoo=1");
    set("java.params.xmx", "1024");
    // Flags are read without regard to case, but the word has to be true: "TRUE" and "True" tick
    // their boxes, "yes" does not. From the parameters "-Xmx2G -Dfoo=1" the heap option is taken
    // out and "-Dfoo=1" is left, since the maximum heap has a field of its own.
    auto d = open();
    EXPECT_EQ(text(d.get(), "lineEditJar"), QStringLiteral("forge.jar"));
    EXPECT_TRUE(checked(d.get(), "checkBoxRestartOnError"));
    EXPECT_TRUE(checked(d.get(), "checkBoxClearLog"));
    EXPECT_FALSE(checked(d.get(), "checkBoxAutoConfirm"));
    EXPECT_TRUE(checked(d.get(), "checkBoxShowLastEnter"));
    EXPECT_FALSE(checked(d.get(), "checkBoxBanEnabled"));
    EXPECT_EQ(text(d.get(), "lineEditJavaPath"), QStringLiteral("/opt/jdk/bin/java"));
    EXPECT_EQ(text(d.get(), "lineEditJavaParams"), QStringLiteral("-Dfoo=1"));
    EXPECT_EQ(text(d.get(), "lineEditJavaParamsXmx"), QStringLiteral("1024"));
    // Opening alone has already written the shortened parameters back; no button was clicked.
    EXPECT_EQ(setting("java.params"), "-Dfoo=1");
    // A stored Java path is what makes the runtime manual.
    EXPECT_FALSE(checked(d.get(), "checkBoxAutoJava"));
    // isHidden() and not isVisible(): the Java page is not the current tab, so its widgets are
    // invisible anyway. isHidden() tells whether the widget itself was hidden.
    EXPECT_FALSE(child<QWidget>(d.get(), "widgetManuJava")->isHidden());
}

TEST_F(SettingDialogTest, TheAutomaticRuntimeHidesTheManualFieldsAndSavesThemEmpty) {
    set("java.params", "-Dold=1");
    set("java.params.xmx", "4096");
    // No "java.path" is set, so the dialog opens with the automatic runtime although parameters
    // and a heap size are stored.
    auto d = open();
    EXPECT_TRUE(checked(d.get(), "checkBoxAutoJava"));
    EXPECT_TRUE(child<QWidget>(d.get(), "widgetManuJava")->isHidden());
    child<QCheckBox>(d.get(), "checkBoxAutoJava")->click();
    EXPECT_FALSE(child<QWidget>(d.get(), "widgetManuJava")->isHidden());
    // Typed while the manual fields are shown, then hidden again by the next click. The save must
    // drop it along with the older stored values.
    child<QLineEdit>(d.get(), "lineEditJavaPath")->setText(QStringLiteral("/hidden/java"));
    child<QCheckBox>(d.get(), "checkBoxAutoJava")->click();
    EXPECT_TRUE(child<QWidget>(d.get(), "widgetManuJava")->isHidden());
    qk::test::clickChild(d.get(), "btnOK");
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(setting("java.path"), "");
    EXPECT_EQ(setting("java.params"), "");
    EXPECT_EQ(setting("java.params.xmx"), "");
}

TEST_F(SettingDialogTest, SavingStoresEveryFieldUnderItsKey) {
    // One field changed at a time, so a field stored under a wrong key (or
    // not at all) shows; the flags are stored also when unchanged.
    using Change = void (*)(QWidget*);
    // Key, expected value and the one action that leads to it. The lambdas capture nothing, which
    // is what allows them to convert to a plain function pointer.
    const struct {
        const char* key;
        const char* value;
        Change change;
    } cases[] = {
        {"console.restart_on_error", "true",
         [](QWidget* d) { child<QCheckBox>(d, "checkBoxRestartOnError")->click(); }},
        {"console.clear_log", "true", [](QWidget* d) { child<QCheckBox>(d, "checkBoxClearLog")->click(); }},
        {"console.auto_confirm", "true",
         [](QWidget* d) { child<QCheckBox>(d, "checkBoxAutoConfirm")->click(); }},
        {"console.show_last_enter", "true",
         [](QWidget* d) { child<QCheckBox>(d, "checkBoxShowLastEnter")->click(); }},
        {"console.ban.enabled", "true",
         [](QWidget* d) { child<QCheckBox>(d, "checkBoxBanEnabled")->click(); }},
        {"java.path", "/jdk/bin/java",
         [](QWidget* d) {
             child<QLineEdit>(d, "lineEditJavaPath")->setText(QStringLiteral("/jdk/bin/java"));
         }},
        {"java.params", "-Da=1 -Db=2",
         [](QWidget* d) {
             child<QLineEdit>(d, "lineEditJavaParams")->setText(QStringLiteral("-Da=1 -Db=2"));
         }},
        {"java.params.xmx", "1024M",
         [](QWidget* d) { child<QLineEdit>(d, "lineEditJavaParamsXmx")->setText(QStringLiteral("1024M")); }},
    };
    const char* flags[] = {"console.restart_on_error", "console.clear_log", "console.auto_confirm",
                           "console.show_last_enter", "console.ban.enabled"};
    for (const auto& c : cases) {
        // A manual runtime, so that the Java fields are kept.
        set("java.path", "/old/java");
        set("java.params", "");
        set("java.params.xmx", "512");
        set("jar.path", "server.jar");
        // The host keeps its settings from case to case, so the flags are put back before the
        // dialog opens. Starting from "false", a single click gives "true".
        for (const char* flag : flags) {
            set(flag, "false");
        }
        auto d = open();
        c.change(d.get());
        qk::test::clickChild(d.get(), "btnOK");
        ASSERT_EQ(d->result(), QDialog::Accepted) << c.key;
        // The changed field must be under its own key; the checks after it make sure that no
        // neighbour moved along with it.
        EXPECT_EQ(setting(c.key), c.value) << c.key;
        EXPECT_EQ(setting("jar.path"), "server.jar") << c.key;
        for (const char* flag : flags) {
            if (std::string(flag) != c.key) {
                EXPECT_EQ(setting(flag), "false") << c.key << " " << flag;
            }
        }
        // The two Java values that started out filled: they must still be "/old/java" and "512"
        // unless this case is the one that changed them.
        for (const auto& other : {"java.path", "java.params.xmx"}) {
            if (std::string(other) != c.key) {
                EXPECT_EQ(setting(other), other == std::string("java.path") ? "/old/java" : "512") << c.key;
            }
        }
    }
}

TEST_F(SettingDialogTest, AManualRuntimeNeedsAPathAndAMaximumHeapAbove255) {
    // A null message marks input that is accepted. The limit lies between 255, which is refused,
    // and 256. Leading digits count, so "1024M" passes as 1024, while "M256" starts with a letter
    // and yields no number.
    const struct {
        const char* path;
        const char* xmx;
        const char* message;
    } cases[] = {
        {"", "1024", "MessageDialog 提示: 请指定Java路径！"},
        {"/jdk/bin/java", "255", "MessageDialog 提示: 请填写有效的最大内存！"},
        {"/jdk/bin/java", "", "MessageDialog 提示: 请填写有效的最大内存！"},
        {"/jdk/bin/java", "M256", "MessageDialog 提示: 请填写有效的最大内存！"},
        {"/jdk/bin/java", "256", nullptr},
        {"/jdk/bin/java", "1024M", nullptr},
    };
    for (const auto& c : cases) {
        set("java.path", "/old/java");
        set("java.params.xmx", "512");
        set("console.clear_log", "false");
        // Taken after the settings were reset for this case and before the dialog opens, so it is
        // the state a refused save must leave behind.
        const std::string before = settingsFile();
        auto d = open();
        // A change on another page. If the checks ran after the storing had begun, this flag would
        // reach the file even though the save was refused.
        child<QCheckBox>(d.get(), "checkBoxClearLog")->click();
        child<QLineEdit>(d.get(), "lineEditJavaPath")->setText(QString::fromUtf8(c.path));
        child<QLineEdit>(d.get(), "lineEditJavaParamsXmx")->setText(QString::fromUtf8(c.xmx));
        // Given in all cases, but the accepted ones must not use it: there seen() has to stay
        // empty.
        DialogScript script({DialogScript::ok()});
        qk::test::clickChild(d.get(), "btnOK");
        if (c.message != nullptr) {
            EXPECT_EQ(script.seen(), (std::vector<std::string>{c.message})) << c.path << "/" << c.xmx;
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(settingsFile(), before) << c.xmx;
            // The refused text is left in the field for the user to correct.
            EXPECT_EQ(text(d.get(), "lineEditJavaParamsXmx"), QString::fromUtf8(c.xmx));
        } else {
            EXPECT_TRUE(script.seen().empty()) << c.xmx;
            EXPECT_EQ(d->result(), QDialog::Accepted);
            // Stored as typed, so "1024M" keeps its suffix.
            EXPECT_EQ(setting("java.params.xmx"), c.xmx);
            EXPECT_EQ(setting("console.clear_log"), "true");
        }
    }
}

// Parameters the settings file cannot keep (an unpaired brace): the dialog
// says so and stays open with what was typed, the other fields are stored,
// and once the field is mended a save goes through.
TEST_F(SettingDialogTest, AValueTheSettingsFileCannotKeepIsToldAndTheDialogStaysOpen) {
    set("java.path", "/old/java");
    set("java.params", "-Dold=1");
    set("java.params.xmx", "512");
    set("console.clear_log", "false");
    auto d = open();
    child<QCheckBox>(d.get(), "checkBoxClearLog")->click();
    child<QLineEdit>(d.get(), "lineEditJavaParams")->setText(QStringLiteral("-Dmotd={welcome"));
    {
        // Covers the first save alone. The later one gets a script without steps, as no dialog
        // should open then.
        DialogScript script({DialogScript::ok()});
        qk::test::clickChild(d.get(), "btnOK");
        EXPECT_EQ(script.seen(),
                  (std::vector<std::string>{"MessageDialog 错误: 设置未能全部保存！\n设置值中的“{”“}”"
                                            "须成对出现，程序所在文件夹须可写。"}));
    }
    EXPECT_TRUE(d->isVisible());
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(text(d.get(), "lineEditJavaParams"), QStringLiteral("-Dmotd={welcome"));
    // A failed save is not undone as a whole. The value that could not be kept leaves the old one
    // in place, while the flag checked next has already been stored.
    EXPECT_EQ(setting("java.params"), "-Dold=1");
    EXPECT_EQ(setting("console.clear_log"), "true");

    // The same dialog is used again: a failed save must leave it able to save once the braces are
    // paired.
    child<QLineEdit>(d.get(), "lineEditJavaParams")->setText(QStringLiteral("-Dmotd={welcome}"));
    DialogScript none;
    qk::test::clickChild(d.get(), "btnOK");
    EXPECT_TRUE(none.seen().empty());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(setting("java.params"), "-Dmotd={welcome}");
}

TEST_F(SettingDialogTest, HeapOptionsTypedIntoTheParametersAreCutOutAfterSaving) {
    set("java.path", "/jdk/bin/java");
    set("java.params.xmx", "512");
    auto d = open();
    // Only the first of each goes.
    child<QLineEdit>(d.get(), "lineEditJavaParams")->setText(QStringLiteral("-Xmn128M -Xmx1G -Dx=1 -Xmx2G"));
    // Opening the dialog cuts heap options too, but this text was typed afterwards, so it depends
    // on the cut made by the save.
    qk::test::clickChild(d.get(), "btnOK");
    // "-Xmn128M" and "-Xmx1G" are gone. The second "-Xmx" option stays, since one occurrence of
    // each kind is removed.
    EXPECT_EQ(setting("java.params"), "-Dx=1 -Xmx2G");
}

TEST_F(SettingDialogTest, AChangedJarIsStoredAtOnceAndStaysWhenTheDialogIsCancelled) {
    serverFile("mine.jar");
    set("jar.path", "old.jar");
    auto d = open();
    {
        // No resource server answers: the version dialog warns as it opens.
        DialogScript script({DialogScript::ok(), [this](QWidget* version) {
                                 // The file dialog opens from inside the version dialog, so its
                                 // script is nested in this step and lives until the click has
                                 // returned.
                                 DialogScript files({DialogScript::chooseFile(serverDir() + "/mine.jar")});
                                 DialogScript::clickOpeningFileDialog(version, "btnManu");
                             }});
        qk::test::clickChild(d.get(), "btnChangeJar");
        // The warning comes up while the version dialog is still opening, so it is answered and
        // listed first.
        EXPECT_EQ(script.seen(),
                  (std::vector<std::string>{"MessageDialog 错误: 载入列表失败！", "VersionInstallDialog"}));
    }
    // The file was chosen by its full path; for a jar in the server folder the bare file name is
    // what remains.
    EXPECT_EQ(text(d.get(), "lineEditJar"), QStringLiteral("mine.jar"));
    // Stored although OK was not clicked, so the Cancel below has nothing to take back.
    EXPECT_EQ(setting("jar.path"), "mine.jar");
    qk::test::clickChild(d.get(), "btnCancel");
    EXPECT_EQ(setting("jar.path"), "mine.jar");

    // A version dialog closed without a choice changes nothing.
    auto again = open();
    DialogScript closed(
        {DialogScript::ok(), [](QWidget* version) { qk::test::clickChild(version, "btnCancel"); }});
    // Here the version dialog is cancelled, so the jar chosen in the first half must survive both
    // in the field and in the settings.
    qk::test::clickChild(again.get(), "btnChangeJar");
    EXPECT_EQ(text(again.get(), "lineEditJar"), QStringLiteral("mine.jar"));
    EXPECT_EQ(setting("jar.path"), "mine.jar");
}

TEST_F(SettingDialogTest, AResetAsksKeepsTheCoreAndBringsTheDefaultsBack) {
    // One file for each fate in a reset: the core jar is kept, the changed configuration is
    // replaced by the default, and the world is deleted.
    serverFile("forge.jar", "core");
    serverFile("server.properties", "changed");
    serverFile("world/level.dat");
    auto d = open();
    {
        DialogScript script({DialogScript::no()});
        qk::test::clickChild(d.get(), "btnClearData");
        EXPECT_EQ(script.seen(), (std::vector<std::string>{
                                     "MessageDialog 警告: 确认要重置服务端数据吗？\n（仅保留启动核心）"}));
    }
    // A refused question must leave the files untouched; the same click with a yes then removes
    // them.
    EXPECT_TRUE(inServer("world/level.dat"));
    {
        DialogScript script({DialogScript::yes()});
        qk::test::clickChild(d.get(), "btnClearData");
        EXPECT_EQ(script.seen().size(), 1U);
    }
    EXPECT_FALSE(inServer("world"));
    // The content is compared and not just the presence, so a jar replaced by another file would
    // be noticed.
    EXPECT_EQ(Sandbox::read(serverDir() + "/forge.jar"), "core");
    EXPECT_EQ(Sandbox::read(serverDir() + "/server.properties"), "default");
    EXPECT_EQ(m_host->notices(), (std::vector<Notice>{{"服务端数据已重置！", SettingDialog::NOTICE_MS}}));
    // Success and failure both have to leave no pending text on the host, so the same check
    // follows the failing reset as well.
    EXPECT_TRUE(m_host->pendingTexts().empty());

    // Defaults that cannot be copied (a folder where a kept jar stands): the
    // reset says why, and no notice follows.
    m_sandbox.writeAt(toUtf8(m_paths.DEFAULT_DIR) + "/forge.jar/config.yml", "x");
    // The defaults now hold a folder called forge.jar while the server folder keeps a file of that
    // name, so the copy cannot succeed. The steps answer the question and then the error message.
    DialogScript failing({DialogScript::yes(), DialogScript::ok()});
    qk::test::clickChild(d.get(), "btnClearData");
    ASSERT_EQ(failing.seen().size(), 2U);
    EXPECT_EQ(failing.seen()[1], "MessageDialog 错误: 默认配置复制错误！");
    // Still the one notice of the first reset; the failed one adds none.
    EXPECT_EQ(m_host->notices(), (std::vector<Notice>{{"服务端数据已重置！", SettingDialog::NOTICE_MS}}));
    EXPECT_TRUE(m_host->pendingTexts().empty());
}

TEST_F(SettingDialogTest, AFreshInstallEmptiesTheServerAndTheJarThenOffersTheVersions) {
    serverFile("forge.jar", "core");
    serverFile("libraries/lib.jar");
    serverFile("world/level.dat");
    set("jar.path", "forge.jar");
    auto d = open();
    // No resource server answers: the version dialog warns as it opens.
    DialogScript script({DialogScript::yes(), DialogScript::ok(),
                         [](QWidget* version) { qk::test::clickChild(version, "btnCancel"); }});
    // A single click leads through three dialogs: the question, the warning about the list and the
    // version dialog, so the script holds three steps in that order.
    qk::test::clickChild(d.get(), "btnReInstall");
    EXPECT_EQ(script.seen(),
              (std::vector<std::string>{
                  "MessageDialog 警告: 确认要全新安装服务端吗？\n（服务端文件夹中所有文件都将被清除）",
                  "MessageDialog 错误: 载入列表失败！", "VersionInstallDialog"}));
    // Unlike a reset, a fresh install removes the core jar and the libraries too. The default
    // configuration is copied in afterwards.
    EXPECT_FALSE(inServer("forge.jar"));
    EXPECT_FALSE(inServer("libraries"));
    EXPECT_FALSE(inServer("world"));
    EXPECT_EQ(Sandbox::read(serverDir() + "/server.properties"), "default");
    // With the jar deleted, the field must not go on naming it, even when no new version is
    // picked.
    EXPECT_EQ(text(d.get(), "lineEditJar"), QString());
    // Stored at once, and kept though the version dialog was cancelled.
    EXPECT_EQ(setting("jar.path"), "");
    EXPECT_EQ(m_host->notices(), (std::vector<Notice>{{"全部数据已清除！", SettingDialog::NOTICE_MS}}));
    EXPECT_TRUE(m_host->pendingTexts().empty());
}

TEST_F(SettingDialogTest, ResetAndFreshInstallAreRefusedWhileTheServerRunsAlsoWhenItStartsDuringTheQuestion) {
    // Both buttons go through the same two rounds and differ in the text of the refusal.
    const struct {
        const char* button;
        const char* refusal;
    } cases[] = {
        {"btnClearData", "MessageDialog 提示: 游戏服务正在运行，请先停止再进行重置！"},
        {"btnReInstall", "MessageDialog 提示: 游戏服务正在运行，请先停止再进行全新安装！"},
    };
    // Started once for both cases: the restart inside the question leaves the server running
    // again, which the first check of the next case needs.
    startServer();
    serverFile("world/level.dat");
    for (const auto& c : cases) {
        auto d = open();
        {
            DialogScript script({DialogScript::ok()});
            // The server runs already, so the refusal appears in place of the question.
            qk::test::clickChild(d.get(), c.button);
            EXPECT_EQ(script.seen(), (std::vector<std::string>{c.refusal}));
        }
        // Stops the server so that the next click gets past the first check and the question
        // opens.
        m_host->launcher().terminate();
        // The automatic restart starts the server while the question is open.
        DialogScript script({[this](QWidget* question) {
                                 // The server has to be up before the yes is given. The answer
                                 // then arrives in a state different from the one in which the
                                 // question was asked.
                                 startServerAgain();
                                 DialogScript::yes()(question);
                             },
                             DialogScript::ok()});
        qk::test::clickChild(d.get(), c.button);
        // Question and refusal. The running state must be checked again after the yes; a check
        // made just before the question would let the files of a running server be deleted.
        ASSERT_EQ(script.seen().size(), 2U) << c.button;
        EXPECT_EQ(script.seen()[1], c.refusal);
        EXPECT_TRUE(inServer("world/level.dat")) << c.button;
        EXPECT_TRUE(inServer("server.jar")) << c.button;
        // A fresh install also clears the stored jar, so the setting has to be as untouched as the
        // files.
        EXPECT_EQ(setting("jar.path"), "server.jar");
    }
    EXPECT_TRUE(m_host->notices().empty());
    EXPECT_TRUE(m_host->pendingTexts().empty());
}

TEST_F(SettingDialogTest, TheServerFolderOpensAsALocalFileAndTheResourcePagesThroughTheHost) {
    // Must exist before the click: it collects the address that would otherwise go to the desktop.
    qk::test::UrlCatcher catcher;
    auto d = open();
    qk::test::clickChild(d.get(), "btnOpenDir");
    ASSERT_EQ(catcher.urls().size(), 1);
    EXPECT_EQ(catcher.urls()[0], QUrl::fromLocalFile(QString::fromStdString(serverDir())));
    // The folder is an absolute path, so the text has three slashes in a row: two from the scheme
    // and one that starts the path.
    EXPECT_EQ(catcher.urls()[0].toString().toStdString(), "file://" + serverDir());
    qk::test::clickChild(d.get(), "btnDownloadPlugins");
    qk::test::clickChild(d.get(), "btnDownloadMods");
    // The host name comes from the settings helper, so the expected addresses follow it. These two
    // pages are opened through the host, hence the look at its list and not at the catcher's.
    const std::string site = "http://" + toUtf8(webtask::HostSettings::resourceSiteHost());
    EXPECT_EQ(m_host->urls(), (std::vector<std::string>{site + "/category/ziyuanxiazai/fuwuqichajian/",
                                                        site + "/category/ziyuanxiazai/mod/"}));
}

TEST_F(SettingDialogTest, TheJavaProgramIsChosenByItsLinuxNameAndStoredOnlyOnSave) {
    m_sandbox.write("jdk/bin/java", "#!/bin/sh\n", 0755);
    set("java.path", "/old/java");
    set("java.params.xmx", "512");
    // A manual runtime needs a maximum heap above 255 to be saved. The 512 set above lets the OK
    // at the end go through.
    auto d = open();
    std::string title;
    std::vector<std::string> filters;
    {
        // The step also hands out the file dialog's title and filters through the two pointers, so
        // they can be checked after it has closed.
        DialogScript script({DialogScript::chooseFile(m_sandbox.file("jdk/bin/java"), &title, &filters)});
        DialogScript::clickOpeningFileDialog(d.get(), "btnJreSelect");
    }
    EXPECT_EQ(title, "选择JAVA主程序");
    EXPECT_EQ(filters, (std::vector<std::string>{"JAVA主程序(java)"}));
    EXPECT_EQ(text(d.get(), "lineEditJavaPath").toStdString(), m_sandbox.file("jdk/bin/java"));
    // The choice has reached the field but not the settings. This differs from the jar, which is
    // stored as soon as it is chosen.
    EXPECT_EQ(setting("java.path"), "/old/java");
    {
        // The second file dialog is dismissed; the path picked before must stay in the field.
        DialogScript script({[](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }});
        DialogScript::clickOpeningFileDialog(d.get(), "btnJreSelect");
    }
    EXPECT_EQ(text(d.get(), "lineEditJavaPath").toStdString(), m_sandbox.file("jdk/bin/java"));
    qk::test::clickChild(d.get(), "btnOK");
    EXPECT_EQ(setting("java.path"), m_sandbox.file("jdk/bin/java"));
}

TEST_F(SettingDialogTest, TheBanListLinkOpensTheBanListDialog) {
    auto d = open();
    // The ban list has to be closed by the step, as the click on the link does not return before
    // that.
    DialogScript script({[](QWidget* bans) { qk::test::clickChild(bans, "btnClose"); }});
    qk::test::clickChild(d.get(), "linkBan");
    EXPECT_EQ(script.seen(), (std::vector<std::string>{"BlackDialog"}));
}

TEST_F(SettingDialogTest, CancelAndCloseStoreNothing) {
    set("console.clear_log", "false");
    for (const char* button : {"btnCancel", "btnClose"}) {
        const std::string before = settingsFile();
        auto d = open();
        // Gives the dialog a change to lose; without one, an unchanged file would prove nothing.
        child<QCheckBox>(d.get(), "checkBoxClearLog")->click();
        qk::test::clickChild(d.get(), button);
        EXPECT_EQ(d->result(), QDialog::Rejected) << button;
        EXPECT_EQ(settingsFile(), before) << button;
    }
}

} // namespace
