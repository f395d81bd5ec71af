/*
 * Drives the ban list dialog as a user would and compares the two list files before and after. The
 * dialog gets its file locations from a paths object rooted in the sandbox, loads both files into
 * editors, and writes them back when saved. Because exec blocks until the dialog closes, a
 * ModalDriver is set up beforehand, and its callback does the typing and clicking while exec runs.
 * Results seen inside the callback are kept in locals and checked afterwards.
 */
#include "ui/players/BlackDialog.h"

#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/ui/common/support/UiTestSupport.h"
#include "tests/webtask/support/SandboxPaths.h"

namespace {

using qk::test::ModalDriver;
using qk::test::Sandbox;
using qk::test::toCoreString;

class BlackDialogTest : public qk::test::SandboxTest {
protected:
    // The sandbox belongs to the base class, so it is ready before m_paths is built from its
    // folder.
    BlackDialogTest() : m_paths(qk::test::sandboxPaths(toCoreString(m_sandbox.path()), u"api.invalid")) {}

    std::string ips() const { return m_sandbox.file("banned-ips.txt"); }
    std::string players() const { return m_sandbox.file("banned-players.txt"); }
    // Spares the tests the long name of the helper; T is the widget type that the caller expects
    // to find under the name.
    template <typename T> static T* child(QWidget* dialog, const char* name) {
        return qk::test::namedChild<T>(dialog, name);
    }

    webtask::Paths m_paths;
};

TEST_F(BlackDialogTest, FormHasItsNamesTextsAndGeometry) {
    BlackDialog dialog(nullptr, m_paths);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("BlackDialog"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dialog"));
    EXPECT_EQ(dialog.size(), QSize(295, 291));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_TranslucentBackground));
    // Geometry is relative to the parent, so the parent's name is checked too: the same rectangle
    // under another parent would show up elsewhere on the form.
    const struct {
        const char* name;
        const char* parent;
        QRect geometry;
    } widgets[] = {
        {"widgetBackground", "BlackDialog", QRect(0, 0, 295, 291)},
        {"imgBanner", "widgetBackground", QRect(7, 7, 281, 28)},
        {"labelCaption", "imgBanner", QRect(6, 4, 181, 21)},
        {"btnClose", "imgBanner", QRect(253, 0, 28, 28)},
        {"widget", "widgetBackground", QRect(17, 237, 261, 41)},
        {"btnOK", "widget", QRect(110, 10, 71, 26)},
        {"btnCancel", "widget", QRect(190, 10, 71, 26)},
        {"linkHelp", "widget", QRect(0, 14, 41, 18)},
        {"tabMain", "widgetBackground", QRect(17, 40, 261, 191)},
        {"editIps", "pageIp", QRect(0, 0, 261, 151)},
        {"editPlayers", "pagePlayer", QRect(0, 0, 261, 151)},
    };
    for (const auto& w : widgets) {
        QWidget* widget = child<QWidget>(&dialog, w.name);
        // A missing widget has to end the test here, because the next lines dereference the
        // pointer.
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(w.parent)) << w.name;
        EXPECT_EQ(widget->geometry(), w.geometry) << w.name;
    }
    EXPECT_EQ(child<QLabel>(&dialog, "labelCaption")->text(), QStringLiteral("封禁列表"));
    EXPECT_EQ(child<QPushButton>(&dialog, "btnOK")->text(), QStringLiteral("保存"));
    EXPECT_TRUE(child<QPushButton>(&dialog, "btnOK")->isDefault());
    EXPECT_EQ(child<QPushButton>(&dialog, "btnCancel")->text(), QStringLiteral("取消"));
    EXPECT_EQ(child<QToolButton>(&dialog, "linkHelp")->text(), QStringLiteral("说明"));
    auto* tabs = child<QTabWidget>(&dialog, "tabMain");
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("IP"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("名字"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(tabs->documentMode());
    EXPECT_FALSE(tabs->usesScrollButtons());
}

TEST_F(BlackDialogTest, TakesTheParentsSheetAndCentresOnIt) {
    QMainWindow parent;
    parent.setStyleSheet(QStringLiteral("#imgBanner{background-color: rgb(97,127,72);}"));
    parent.setGeometry(100, 60, 600, 400);
    BlackDialog dialog(&parent, m_paths);
    EXPECT_EQ(dialog.styleSheet(), parent.styleSheet());
    // The parent's centre is (400, 260). Half of the dialog's 295 by 291 is 147 by 145 in whole
    // numbers, which puts its corner at (253, 115).
    EXPECT_EQ(dialog.pos(), QPoint(100 + 300 - 147, 60 + 200 - 145));
}

// Saved lower-cased byte for byte, nothing trimmed; cancel and close save
// nothing.
TEST_F(BlackDialogTest, SaveWritesBothListsLowerCasedAndOnlyOnSave) {
    // The literal is split after the byte-order mark because a hex escape takes in all the hex
    // digits that follow, and "101" would become part of "\xBF".
    m_sandbox.write("banned-ips.txt", "\xEF\xBB\xBF"
                                      "101.1.*.*\r\n");
    m_sandbox.write("banned-players.txt", "grief*");
    for (const char* button : {"btnCancel", "btnClose"}) {
        // The text is changed before the dialog is dismissed; without a change, a save by mistake
        // could go unnoticed.
        ModalDriver driver([&](QWidget* shown) {
            child<QPlainTextEdit>(shown, "editIps")->setPlainText(QStringLiteral("x"));
            qk::test::clickChild(shown, button);
        });
        BlackDialog dialog(nullptr, m_paths);
        EXPECT_EQ(dialog.exec(), QDialog::Rejected) << button;
        EXPECT_TRUE(driver.fired());
        // The comparison is by bytes, so the mark and the CR LF must both still be there.
        EXPECT_EQ(Sandbox::read(ips()), "\xEF\xBB\xBF"
                                        "101.1.*.*\r\n")
            << button;
    }

    QString shownIps;
    QString shownPlayers;
    // The shown texts are copied first, since the next lines replace them and the dialog closes on
    // the click.
    ModalDriver driver([&](QWidget* shown) {
        shownIps = child<QPlainTextEdit>(shown, "editIps")->toPlainText();
        shownPlayers = child<QPlainTextEdit>(shown, "editPlayers")->toPlainText();
        child<QPlainTextEdit>(shown, "editIps")->setPlainText(QStringLiteral("  6.6.*.* \n\n"));
        child<QPlainTextEdit>(shown, "editPlayers")->setPlainText(QStringLiteral("Test*\n名字ABC"));
        qk::test::clickChild(shown, "btnOK");
    });
    BlackDialog dialog(nullptr, m_paths);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    // The byte-order mark is not shown; the editor's line breaks are "\n".
    EXPECT_EQ(shownIps, QStringLiteral("101.1.*.*\n"));
    EXPECT_EQ(shownPlayers, QStringLiteral("grief*"));
    // The mark from the old file is not written back, while the spaces and the empty last line are
    // kept as typed.
    EXPECT_EQ(Sandbox::read(ips()), "  6.6.*.* \n\n");
    // The Latin letters become lower case, and the Chinese characters beside them come through
    // unchanged.
    EXPECT_EQ(Sandbox::read(players()), "test*\n名字abc");
}

TEST_F(BlackDialogTest, MissingFilesShowEmptyAndSaveCreatesThem) {
    ModalDriver driver([&](QWidget* shown) {
        EXPECT_TRUE(child<QPlainTextEdit>(shown, "editIps")->toPlainText().isEmpty());
        // The IP editor is left alone, so this case also saves an empty list.
        child<QPlainTextEdit>(shown, "editPlayers")->setPlainText(QStringLiteral("Steve"));
        qk::test::clickChild(shown, "btnOK");
    });
    BlackDialog dialog(nullptr, m_paths);
    dialog.exec();
    EXPECT_EQ(Sandbox::read(ips()), "");
    EXPECT_EQ(Sandbox::read(players()), "steve");
}

TEST_F(BlackDialogTest, HelpExplainsTheRules) {
    QString caption;
    QString text;
    ModalDriver dialogDriver([&](QWidget* shown) {
        // The second driver must exist before the click on the help link, since the message opens
        // during that click. It is closed through its own button, and then the outer dialog is
        // cancelled; without that last click exec would not return.
        ModalDriver help([&](QWidget* message) {
            caption = child<QLabel>(message, "labelCaption")->text();
            text = child<QLabel>(message, "labelInfo")->text();
            qk::test::clickChild(message, "btn_2");
        });
        qk::test::clickChild(shown, "linkHelp");
        // Checked right after the click, so the message must have been opened and answered by
        // then.
        EXPECT_TRUE(help.fired());
        qk::test::clickChild(shown, "btnCancel");
    });
    BlackDialog dialog(nullptr, m_paths);
    dialog.exec();
    EXPECT_EQ(caption, QStringLiteral("说明"));
    EXPECT_EQ(text, QStringLiteral("当IP或名字被匹配时，该玩家将被封禁\n一行一个，支持通配符规则(*)\n"
                                   "IP举例： 101.1.2.3 或 101.1.*.*\n名字举例：testname 或 test*"));
}

} // namespace
