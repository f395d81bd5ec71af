/*
 * Drives the version dialog through its widgets, found by object name, with a local resource
 * server and sandbox folders behind it. The fixture writes the index and sets the server address
 * in its constructor, because the dialog fetches its list as it opens. A test then places
 * packages, opens the dialog, makes a row current and clicks a button. Message boxes that a step
 * raises are answered by a DialogScript, which has to exist before that step and takes one handler
 * per window, in order. What counts afterwards is the texts the script saw, the files on disk, the
 * dialog's result and its jarPath().
 */
#include "ui/settings/VersionInstallDialog.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QFileDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/core/ScopedEnv.h"
#include "tests/support/TestText.h"
#include "tests/ui/common/support/DialogScript.h"
#include "tests/ui/common/support/FormCheck.h"
#include "tests/ui/common/support/UiTestSupport.h"
#include "tests/ui/support/ServerPageFixture.h"
#include "tests/webtask/support/ResourceStandIn.h"
#include "tests/webtask/support/UpgraderProgram.h"
#include "tests/webtask/support/ZipWriter.h"
#include "webtask/service/McServerLaunchService.h"

namespace fs = std::filesystem;

namespace {

using qk::test::DialogScript;
using qk::test::Sandbox;
using qk::test::ScopedEnv;
using qk::test::toCoreString;
using qk::test::toUtf8;

// The index as the resource server offers it: two categories, and entries
// that would name files outside the packages folder or hold a control unit.
const char* const INDEX =
    "\xEF\xBB\xBF[原版]1.7.10.zip\r\n[插件]x.zip\r\n[原版]1.8.zip\r\n[原版]..\\..\\evil.zip\r\n"
    "[坏]a\x01"
    "b.zip\r\n[路径]a/b.zip\r\n";

// Adds to the server page fixture an index, a resource server and helpers that turn the dialog's
// widgets into plain strings. The helpers are static and take the dialog, so they read its present
// state at each call and keep nothing between calls.
class VersionInstallDialogTest : public qk::test::ServerPageFixture {
protected:
    // m_sandbox comes from the base class, so it already exists when m_server is given its www
    // folder.
    VersionInstallDialogTest() : m_server(m_sandbox.file("www")) {
        // Of the six entries three are to be listed: 1.7.10, x and 1.8. The index also begins with
        // a UTF-8 byte order mark and ends its lines with CR LF, so a reader that kept either
        // would spoil the first category or the names. The literal is split after \x01 because a
        // hex escape takes in each hex digit that follows, and the b of "b.zip" is one.
        m_sandbox.write("www/servers/index.txt", INDEX);
        // The address ends in a slash and names the folder, not the index: packages are fetched
        // from below it too, as /servers/ plus the encoded file name.
        m_host->client().getConfig().set(u"rc_servers_url", toCoreString(m_server.url("/servers/")));
    }

    std::string serversDir() const { return toUtf8(m_paths.SERVERS_DIR); }
    // A package archive with these files (name, content) in the packages
    // folder, or (www) on the resource server.
    void package(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files,
                 bool www = false) {
        // The name goes without ".zip", so "[原版]1.8" gives the file that the index calls
        // "[原版]1.8.zip" and the row shown as "[原版]1.8". A package in the packages folder counts as
        // downloaded when the dialog opens; one under www can merely be fetched.
        qk::test::ZipWriter zip;
        for (const auto& [file, data] : files) {
            zip.file(file, data);
        }
        const std::string folder = www ? m_sandbox.file("www/servers") : serversDir();
        fs::create_directories(folder);
        // A failed ASSERT leaves just this helper. The calling test goes on unless it wraps the
        // call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(zip.save(folder + "/" + name + ".zip"));
    }

    // Uses show() and not exec(), so control comes back and the test can go on working the dialog.
    // A failure to load the index raises its message box within this call. The caller owns the
    // dialog, which therefore goes before the fixture's m_host.
    std::unique_ptr<VersionInstallDialog> open() {
        auto dialog = std::make_unique<VersionInstallDialog>(m_host.get());
        dialog->show();
        return dialog;
    }
    // Looks the widget up by object name through the whole child tree. The other helpers use the
    // result unchecked, so this name has to match the form.
    static QListWidget* types(QWidget* d) { return d->findChild<QListWidget*>(QStringLiteral("listType")); }
    static QTableWidget* table(QWidget* d) {
        return d->findChild<QTableWidget*>(QStringLiteral("tabVersion"));
    }
    static std::vector<std::string> typeTexts(QWidget* d) {
        std::vector<std::string> out;
        for (int i = 0; i < types(d)->count(); ++i) {
            out.push_back(types(d)->item(i)->text().toStdString());
        }
        return out;
    }
    // Each row as "name" or "name √".
    static std::vector<std::string> rows(QWidget* d) {
        std::vector<std::string> out;
        for (int r = 0; r < table(d)->rowCount(); ++r) {
            std::string row = table(d)->item(r, 0)->text().toStdString();
            // The mark cell must hold an item in each row, with empty text where the package is
            // not downloaded.
            const std::string mark = table(d)->item(r, 1)->text().toStdString();
            out.push_back(mark.empty() ? row : row + " " + mark);
        }
        return out;
    }
    // Which of the three action buttons show.
    static std::string buttons(QWidget* d) {
        std::string out;
        for (const char* name : {"btnDownload", "btnInstall", "btnDel"}) {
            // isHidden() reads the button's own flag, so the answer does not depend on whether the
            // dialog itself is on screen. Names come in the order of this list, for example
            // "btnInstall btnDel", whatever the layout.
            if (!d->findChild<QPushButton*>(QString::fromLatin1(name))->isHidden()) {
                out += out.empty() ? name : std::string(" ") + name;
            }
        }
        return out;
    }
    static void select(QWidget* d, const char* name) {
        // Matches the whole cell text, so "[原版]1.8" cannot also find a longer name. The ASSERT
        // stops the helper before first() is called on an empty list.
        const QList<QTableWidgetItem*> found = table(d)->findItems(QString::fromUtf8(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        // Setting the current item fires the table's selection signals, which is how the buttons
        // come to follow the row.
        table(d)->setCurrentItem(found.first());
    }
    // Changing the category refills the table and leaves no row current, so a test has to call
    // select() again before it clicks an action button.
    static void category(QWidget* d, const char* text) {
        const QList<QListWidgetItem*> found = types(d)->findItems(QString::fromUtf8(text), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text;
        types(d)->setCurrentItem(found.first());
    }
    // The real upgrader beside the program, shown offscreen and gone at once.
    void useUpgrader() {
        ASSERT_NE(qk::test::upgraderProgram(), nullptr) << "the window tests are built with the Upgrader";
        // Copies the built program to the path where the dialog looks for it, with the execute
        // bits set so that it can be started.
        m_sandbox.writeAt(toUtf8(m_paths.UPGRADER_EXE), Sandbox::read(qk::test::upgraderProgram()), 0755);
        // Held in m_env so that the setting outlasts this function and is still there when the
        // upgrader is started by a later click.
        m_env.push_back(std::make_unique<ScopedEnv>("QK_UPGRADER_LINGER_MS", "0"));
    }
    void startServer() {
        // useServer() comes first because the start needs a server in place; it is also what puts
        // server.jar into the server folder. The service is a temporary: whether the server runs
        // is asked of the host's launcher.
        useServer();
        ASSERT_TRUE(webtask::McServerLaunchService(&m_host->client()).start(&m_host->launcher()));
    }

    // Serves the www folder as it stands at the time of a request, so a test may add packages or
    // remove the index after the fixture is built.
    qk::test::ResourceStandIn m_server;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

TEST_F(VersionInstallDialogTest, TheFormHasItsWidgetsInPlace) {
    auto dialog = open();
    EXPECT_EQ(dialog->size(), QSize(600, 400));
    EXPECT_EQ(dialog->objectName(), QStringLiteral("VersionInstallDialog"));
    // Each entry gives object name, class, parent and the rectangle within that parent.
    // btnDownload and btnInstall share one rectangle, which works because a row shows one or the
    // other, never both.
    qk::test::expectForm(dialog.get(),
                         {
                             {"widgetBackground", "QWidget", "VersionInstallDialog", {0, 0, 600, 400}},
                             {"imgBanner", "QWidget", "widgetBackground", {7, 7, 586, 28}},
                             {"labelCaption", "QLabel", "imgBanner", {6, 4, 201, 21}},
                             {"btnClose", "QToolButton", "imgBanner", {558, 0, 28, 28}},
                             {"widget", "QWidget", "widgetBackground", {17, 346, 566, 41}},
                             {"btnManu", "QPushButton", "widget", {0, 10, 71, 26}},
                             {"btnDel", "QPushButton", "widget", {175, 10, 51, 26}},
                             {"btnDownload", "QPushButton", "widget", {415, 10, 71, 26}},
                             {"btnInstall", "QPushButton", "widget", {415, 10, 71, 26}},
                             {"btnCancel", "QPushButton", "widget", {495, 10, 71, 26}},
                             {"listType", "QListWidget", "widgetBackground", {17, 46, 165, 291}},
                             {"tabVersion", "QTableWidget", "widgetBackground", {192, 46, 391, 291}},
                         });
    QTableWidget* t = table(dialog.get());
    // An ASSERT, since the header items below are dereferenced. The two fixed columns take 300 +
    // 50 of the table's 391 pixels and the last one stretches over the rest.
    ASSERT_EQ(t->columnCount(), 3);
    EXPECT_EQ(t->horizontalHeaderItem(0)->text(), QStringLiteral("版本名称"));
    EXPECT_EQ(t->horizontalHeaderItem(1)->text(), QStringLiteral("已下载"));
    EXPECT_EQ(t->columnWidth(0), 300);
    EXPECT_EQ(t->columnWidth(1), 50);
    EXPECT_EQ(t->horizontalHeader()->defaultSectionSize(), 120);
    EXPECT_TRUE(t->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Four buttons are marked default; a dialog keeps one of them.
    int defaults = 0;
    for (const char* name : {"btnManu", "btnDel", "btnDownload", "btnInstall"}) {
        defaults += dialog->findChild<QPushButton*>(QString::fromLatin1(name))->isDefault() ? 1 : 0;
    }
    EXPECT_EQ(defaults, 1);
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"))->isDefault());
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("btnManu"))->text(), QStringLiteral("自定义"));
}

// "[旧]old" is on disk but not in the index. It gets no category of its own and turns up just under
// "已下载", which comes last, after the index categories in their order of appearance.
TEST_F(VersionInstallDialogTest, TheIndexIsListedByCategoryWithDownloadedMarksAndUnsafeEntriesDropped) {
    package("[原版]1.7.10", {{"forge.jar", "core"}});
    package("[旧]old", {{"old.jar", "core"}});
    auto dialog = open();
    EXPECT_EQ(typeTexts(dialog.get()), (std::vector<std::string>{"原版", "插件", "已下载"}));
    EXPECT_EQ(types(dialog.get())->currentRow(), 0);
    EXPECT_EQ(rows(dialog.get()), (std::vector<std::string>{"[原版]1.7.10 √", "[原版]1.8"}));
    // The first category is chosen on opening but no row is, hence no action buttons yet.
    EXPECT_EQ(table(dialog.get())->currentRow(), -1);
    EXPECT_EQ(buttons(dialog.get()), "");
    category(dialog.get(), "插件");
    EXPECT_EQ(rows(dialog.get()), (std::vector<std::string>{"[插件]x"}));
    category(dialog.get(), "已下载");
    EXPECT_EQ(rows(dialog.get()), (std::vector<std::string>{"[原版]1.7.10 √", "[旧]old √"}));
}

TEST_F(VersionInstallDialogTest, TheButtonsFollowWhetherTheRowIsDownloaded) {
    package("[原版]1.7.10", {{"forge.jar", "core"}});
    auto dialog = open();
    select(dialog.get(), "[原版]1.7.10");
    EXPECT_EQ(buttons(dialog.get()), "btnInstall btnDel");
    select(dialog.get(), "[原版]1.8");
    EXPECT_EQ(buttons(dialog.get()), "btnDownload");
    category(dialog.get(), "插件");
    // The table was refilled, so the button of the earlier row must not linger.
    EXPECT_EQ(buttons(dialog.get()), "");
}

TEST_F(VersionInstallDialogTest, AnIndexThatCannotBeFetchedLeavesTheDownloadedOnes) {
    // Must happen before open(), which is when the index is requested.
    fs::remove(m_sandbox.file("www/servers/index.txt"));
    package("[原版]1.7.10", {{"forge.jar", "core"}});
    // Built before open(), because the message box comes up while the dialog is opening and would
    // otherwise find no one to answer it.
    DialogScript script({DialogScript::ok()});
    auto dialog = open();
    EXPECT_EQ(script.seen(), (std::vector<std::string>{"MessageDialog 错误: 载入列表失败！"}));
    EXPECT_EQ(typeTexts(dialog.get()), (std::vector<std::string>{"已下载"}));
    EXPECT_EQ(rows(dialog.get()), (std::vector<std::string>{"[原版]1.7.10 √"}));
}

// The server folder holds no old core here, so no question about replacing one comes between: two
// windows in all, the offer to install and the closing message.
TEST_F(VersionInstallDialogTest, ADownloadGoesThroughTheUpgraderAndTheInstallFollowsOnYes) {
    ASSERT_NO_FATAL_FAILURE(useUpgrader());
    package("[原版]1.8", {{"minecraft_server.1.8.jar", "vanilla"}, {"server.properties", "new"}}, true);
    auto dialog = open();
    select(dialog.get(), "[原版]1.8");
    DialogScript script({DialogScript::yes(), DialogScript::ok()});
    qk::test::clickChild(dialog.get(), "btnDownload");
    EXPECT_EQ(script.seen(), (std::vector<std::string>{"MessageDialog 安装: 服务端已下载完成，是否现在安装？",
                                                       "MessageDialog 完成: 服务端已成功安装！"}));
    // The archive stays in the packages folder after it has been unpacked.
    EXPECT_TRUE(fs::exists(serversDir() + "/[原版]1.8.zip"));
    EXPECT_EQ(Sandbox::read(serverDir() + "/minecraft_server.1.8.jar"), "vanilla");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(toUtf8(dialog->jarPath()), "minecraft_server.1.8.jar");
    const std::vector<std::string>& waits = m_host->pendingTexts();
    EXPECT_NE(std::find(waits.begin(), waits.end(), "正在解压服务端"), waits.end());
    // Fetched once, at the URL-encoded name.
    EXPECT_EQ(m_server.requests("/servers/%5B%E5%8E%9F%E7%89%88%5D1.8.zip"), 1);
}

TEST_F(VersionInstallDialogTest, ADownloadAnsweredNoRefreshesTheTableAndAFailedOneSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(useUpgrader());
    package("[原版]1.8", {{"minecraft_server.1.8.jar", "vanilla"}}, true);
    auto dialog = open();
    select(dialog.get(), "[原版]1.8");
    {
        // The inner block ends this script before the next one is made, so each script sees the
        // windows of its own click alone.
        DialogScript script({DialogScript::no()});
        qk::test::clickChild(dialog.get(), "btnDownload");
        EXPECT_EQ(script.seen().size(), 1U);
    }
    EXPECT_EQ(rows(dialog.get()), (std::vector<std::string>{"[原版]1.7.10", "[原版]1.8 √"}));
    // The refresh dropped the current row, and the buttons with it.
    EXPECT_EQ(buttons(dialog.get()), "");
    EXPECT_FALSE(inServer("minecraft_server.1.8.jar"));
    EXPECT_TRUE(dialog->isVisible());

    // An upgrader that ends well but fetched nothing.
    m_sandbox.writeAt(toUtf8(m_paths.UPGRADER_EXE), "#!/bin/sh\nexit 0\n", 0755);
    // Replaced while the dialog is open: the upgrader is started afresh for each download. Exit
    // code 0 is not enough for success; the package has to be there afterwards.
    select(dialog.get(), "[原版]1.7.10");
    DialogScript script({DialogScript::ok()});
    qk::test::clickChild(dialog.get(), "btnDownload");
    EXPECT_EQ(script.seen(), (std::vector<std::string>{"MessageDialog 错误: 服务端下载失败！"}));
    // Not refreshed: the row stays current.
    EXPECT_EQ(table(dialog.get())->currentRow(), 0);
}

// A jar already in the server folder is what brings up the question. A no must leave the folder
// untouched; a yes removes old.jar and the libraries folder, keeps the world and then unpacks the
// package.
TEST_F(VersionInstallDialogTest, InstallingOverAnOldCoreAsksFirstAndKeepsTheWorld) {
    package("[原版]1.7.10", {{"forge.jar", "core"}, {"server.properties", "new"}});
    serverFile("old.jar");
    serverFile("libraries/lib.jar");
    serverFile("world/level.dat", "world");
    auto dialog = open();
    select(dialog.get(), "[原版]1.7.10");
    {
        DialogScript script({DialogScript::no()});
        qk::test::clickChild(dialog.get(), "btnInstall");
        EXPECT_EQ(script.seen(),
                  (std::vector<std::string>{
                      "MessageDialog 提示: 确认卸载旧核心并安装新服务端？\n(地图、插件以及模组仍保留)"}));
    }
    EXPECT_TRUE(inServer("old.jar"));
    EXPECT_FALSE(inServer("forge.jar"));
    DialogScript script({DialogScript::yes(), DialogScript::ok()});
    qk::test::clickChild(dialog.get(), "btnInstall");
    // An ASSERT, because the next line reads the second entry.
    ASSERT_EQ(script.seen().size(), 2U);
    EXPECT_EQ(script.seen()[1], "MessageDialog 完成: 服务端已成功安装！");
    EXPECT_FALSE(inServer("old.jar"));
    EXPECT_FALSE(inServer("libraries"));
    EXPECT_EQ(Sandbox::read(serverDir() + "/world/level.dat"), "world");
    EXPECT_EQ(Sandbox::read(serverDir() + "/server.properties"), "new");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(toUtf8(dialog->jarPath()), "forge.jar");
}

// Accepted does not promise a jar: a caller has to expect an empty jarPath() as well. With an
// empty server folder there is no question first.
TEST_F(VersionInstallDialogTest, APackageWithoutAJarInstallsAndEndsWithAnEmptyJar) {
    package("[原版]1.7.10", {{"server.properties", "new"}});
    auto dialog = open();
    select(dialog.get(), "[原版]1.7.10");
    DialogScript script({DialogScript::ok()});
    qk::test::clickChild(dialog.get(), "btnInstall");
    EXPECT_EQ(script.seen(), (std::vector<std::string>{"MessageDialog 完成: 服务端已成功安装！"}));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialog->jarPath().isEmpty());
}

// The running state is checked twice, before the question and again after a yes, because the
// server can start while the question waits.
TEST_F(VersionInstallDialogTest, NoInstallWhileTheServerRunsNorWhenItStartedDuringTheQuestion) {
    package("[原版]1.7.10", {{"forge.jar", "core"}});
    startServer();
    auto dialog = open();
    select(dialog.get(), "[原版]1.7.10");
    {
        DialogScript script({DialogScript::ok()});
        qk::test::clickChild(dialog.get(), "btnInstall");
        EXPECT_EQ(script.seen(),
                  (std::vector<std::string>{"MessageDialog 提示: 游戏服务正在运行，请先停止再进行安装！"}));
    }
    m_host->launcher().terminate();
    // The second half means something only if the server is down at the click; otherwise the first
    // check would answer and the question would never appear.
    ASSERT_FALSE(m_host->launcher().isRunning());
    // The automatic restart starts the server while the question is open.
    DialogScript script(
        {[this](QWidget* question) {
             // Runs as the handler of the question window: the server is started first and the yes
             // given after, so the dialog carries on with a state that changed under it.
             // useServer() from startServer() still holds, so the same start works again.
             ASSERT_TRUE(webtask::McServerLaunchService(&m_host->client()).start(&m_host->launcher()));
             DialogScript::yes()(question);
         },
         DialogScript::ok()});
    qk::test::clickChild(dialog.get(), "btnInstall");
    ASSERT_EQ(script.seen().size(), 2U);
    EXPECT_EQ(script.seen()[1], "MessageDialog 提示: 游戏服务正在运行，请先停止再进行安装！");
    // Shows that the refusal came before anything was removed: the old core is still there and the
    // new one was not unpacked.
    EXPECT_TRUE(inServer("server.jar"));
    EXPECT_FALSE(inServer("forge.jar"));
    EXPECT_NE(dialog->result(), QDialog::Accepted);
}

TEST_F(VersionInstallDialogTest, DeletingAPackageAsksFirst) {
    package("[原版]1.7.10", {{"forge.jar", "core"}});
    auto dialog = open();
    select(dialog.get(), "[原版]1.7.10");
    {
        DialogScript script({DialogScript::no()});
        qk::test::clickChild(dialog.get(), "btnDel");
        EXPECT_EQ(script.seen(),
                  (std::vector<std::string>{"MessageDialog 删除: 是否删除此安装包？\n\n[原版]1.7.10"}));
    }
    EXPECT_TRUE(fs::exists(serversDir() + "/[原版]1.7.10.zip"));
    DialogScript script({DialogScript::yes()});
    qk::test::clickChild(dialog.get(), "btnDel");
    EXPECT_FALSE(fs::exists(serversDir() + "/[原版]1.7.10.zip"));
    // The row stays since the index still offers the package; it has just lost its mark.
    EXPECT_EQ(rows(dialog.get()), (std::vector<std::string>{"[原版]1.7.10", "[原版]1.8"}));
    EXPECT_EQ(buttons(dialog.get()), "");
}

TEST_F(VersionInstallDialogTest, ADoubleClickInstallsADownloadedPackageAndDownloadsAnother) {
    package("[原版]1.7.10", {{"forge.jar", "core"}});
    // An upgrader that fetches nothing: the download fails and nothing follows.
    m_sandbox.writeAt(toUtf8(m_paths.UPGRADER_EXE), "#!/bin/sh\nexit 0\n", 0755);
    auto dialog = open();
    select(dialog.get(), "[原版]1.8");
    {
        DialogScript script({DialogScript::ok()});
        // Emits the signal itself in place of a simulated mouse, so the test covers what the
        // dialog does with the item and not where the row is drawn.
        emit table(dialog.get())->itemDoubleClicked(table(dialog.get())->currentItem());
        EXPECT_EQ(script.seen(), (std::vector<std::string>{"MessageDialog 错误: 服务端下载失败！"}));
    }
    // The same signal now leads to the install, because this package is in the packages folder.
    // The server folder is empty, so the closing message is the one window.
    select(dialog.get(), "[原版]1.7.10");
    DialogScript script({DialogScript::ok()});
    emit table(dialog.get())->itemDoubleClicked(table(dialog.get())->currentItem());
    EXPECT_EQ(script.seen(), (std::vector<std::string>{"MessageDialog 完成: 服务端已成功安装！"}));
    EXPECT_TRUE(inServer("forge.jar"));
}

// The first case has no jar set: the chooser starts in the server folder, and a file there comes
// back as "mine.jar". In the second the setting names a jar elsewhere: the chooser starts in that
// jar's folder, though x.jar itself does not exist, and the choice comes back as a full path.
TEST_F(VersionInstallDialogTest, AJarChosenByHandIsABareNameInsideTheServerFolderElseItsPath) {
    serverFile("mine.jar");
    m_sandbox.write("elsewhere/other.jar", "x");
    const struct {
        std::string setting;
        std::string chosen;
        std::string start;
        std::string jar;
    } cases[] = {
        {"", serverDir() + "/mine.jar", serverDir(), "mine.jar"},
        {m_sandbox.file("elsewhere/x.jar"), m_sandbox.file("elsewhere/other.jar"),
         m_sandbox.file("elsewhere"), m_sandbox.file("elsewhere/other.jar")},
    };
    for (const auto& c : cases) {
        set("jar.path", c.setting);
        auto dialog = open();
        std::string title;
        std::vector<std::string> filters;
        std::string start;
        DialogScript script({[&](QWidget* w) {
            // Read before chooseFile acts on the chooser, so that it is the folder the dialog
            // opened with.
            start = qobject_cast<QFileDialog*>(w)->directory().absolutePath().toStdString();
            DialogScript::chooseFile(c.chosen, &title, &filters)(w);
        }});
        DialogScript::clickOpeningFileDialog(dialog.get(), "btnManu");
        EXPECT_EQ(script.seen(), (std::vector<std::string>{"QFileDialog"}));
        EXPECT_EQ(title, "选择JAR核心");
        EXPECT_EQ(filters, (std::vector<std::string>{"核心文件(*.jar)"}));
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(toUtf8(dialog->jarPath()), c.jar);
    }
    // Cancelled: nothing chosen, the dialog stays.
    auto dialog = open();
    DialogScript script({[](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }});
    DialogScript::clickOpeningFileDialog(dialog.get(), "btnManu");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->jarPath().isEmpty());
}

TEST_F(VersionInstallDialogTest, CancelAndCloseLeaveNoJar) {
    for (const char* button : {"btnCancel", "btnClose"}) {
        auto dialog = open();
        qk::test::clickChild(dialog.get(), button);
        EXPECT_FALSE(dialog->isVisible()) << button;
        // Rejected is also what a QDialog reports before it is finished, so the visibility check
        // above is the one that proves the button closed it.
        EXPECT_EQ(dialog->result(), QDialog::Rejected) << button;
        EXPECT_TRUE(dialog->jarPath().isEmpty());
    }
}

} // namespace
