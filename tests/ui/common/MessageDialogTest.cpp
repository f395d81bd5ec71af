/*
 * Opens message dialogs of every kind and checks their look, their answers and their handling of
 * text and links. The calls block while the dialog is open, so each test first sets up a driver
 * whose handler inspects and closes it. The handler stores its findings in a Seen, which the test
 * compares after the call returns.
 */
#include "ui/common/MessageDialog.h"

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/ui/common/support/UiTestSupport.h"

namespace {

using qk::test::ModalDriver;

// What a shown message looked like when the driver saw it.
struct Seen {
    QString icon;
    QString caption;
    QString text;
    // Starts with a value that no test expects, so a format that was never read fails the
    // comparison.
    Qt::TextFormat format = Qt::AutoText;
    bool btn1Visible = false;
    QString btn1Text;
    QString btn2Text;
    bool btn1Default = false;
    bool btn2Default = false;
};

// Reads the children by object name, and the dialog must have all of them. Call it while the
// dialog is open: isVisible() is false for a button in a hidden window, whatever the button's own
// state.
Seen look(QWidget* dialog) {
    Seen seen;
    seen.icon = dialog->findChild<QWidget*>(QStringLiteral("imgIcon"))->styleSheet();
    seen.caption = dialog->findChild<QLabel*>(QStringLiteral("labelCaption"))->text();
    auto* info = dialog->findChild<QLabel*>(QStringLiteral("labelInfo"));
    seen.text = info->text();
    seen.format = info->textFormat();
    auto* b1 = dialog->findChild<QPushButton*>(QStringLiteral("btn_1"));
    auto* b2 = dialog->findChild<QPushButton*>(QStringLiteral("btn_2"));
    seen.btn1Visible = b1->isVisible();
    seen.btn1Text = b1->text();
    seen.btn2Text = b2->text();
    seen.btn1Default = b1->isDefault();
    seen.btn2Default = b2->isDefault();
    return seen;
}

TEST(MessageDialogTest, OneButtonKindsShowTheirIconAndOneOkButton) {
    using Show = std::function<void(MessageDialog&)>;
    // An error shares the icon of a warning; the other kinds have their own.
    const struct {
        const char* name;
        Show show;
        const char* icon;
    } cases[] = {
        {"information",
         [](MessageDialog& d) { d.information(QStringLiteral("标题"), QStringLiteral("正文")); },
         "image: url(:/resources/icon_information.png);"},
        {"warning", [](MessageDialog& d) { d.warning(QStringLiteral("标题"), QStringLiteral("正文")); },
         "image: url(:/resources/icon_warning.png);"},
        {"error", [](MessageDialog& d) { d.error(QStringLiteral("标题"), QStringLiteral("正文")); },
         "image: url(:/resources/icon_warning.png);"},
        {"complete", [](MessageDialog& d) { d.complete(QStringLiteral("标题"), QStringLiteral("正文")); },
         "image: url(:/resources/icon_complete.png);"},
    };
    for (const auto& c : cases) {
        Seen seen;
        // The driver has to be in place before c.show, which comes back only when the handler has
        // closed the dialog.
        ModalDriver driver([&seen](QWidget* dialog) {
            seen = look(dialog);
            qk::test::clickChild(dialog, "btn_2");
        });
        MessageDialog dialog(nullptr);
        c.show(dialog);
        // Stops here if no dialog was met, as seen would then hold only its defaults.
        ASSERT_TRUE(driver.fired()) << c.name;
        EXPECT_EQ(driver.dialogClass(), QStringLiteral("MessageDialog"));
        // Compares the whole style sheet of the icon widget, so even a change of spacing in it
        // fails.
        EXPECT_EQ(seen.icon, QString::fromLatin1(c.icon)) << c.name;
        EXPECT_EQ(seen.caption, QStringLiteral("标题"));
        EXPECT_EQ(seen.text, QStringLiteral("正文"));
        EXPECT_EQ(seen.format, Qt::PlainText);
        // The single button is btn_2, with btn_1 hidden. That is why the handler clicks btn_2 for
        // these kinds, though the same button means no in a question.
        EXPECT_FALSE(seen.btn1Visible) << c.name;
        EXPECT_EQ(seen.btn2Text, QStringLiteral("确定"));
        EXPECT_TRUE(seen.btn2Default);
    }
}

// Covers the ways out of a question: both buttons, the close button, Escape and Return. The two
// keys go to the dialog itself, so Return has to find the default button, btn_1, and counts as
// yes.
TEST(MessageDialogTest, QuestionIsTrueOnlyForYes) {
    using Answer = std::function<void(QWidget*)>;
    const struct {
        const char* name;
        Answer answer;
        bool result;
    } cases[] = {
        {"yes", [](QWidget* d) { qk::test::clickChild(d, "btn_1"); }, true},
        {"no", [](QWidget* d) { qk::test::clickChild(d, "btn_2"); }, false},
        {"close button", [](QWidget* d) { qk::test::clickChild(d, "btnClose"); }, false},
        {"escape", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
        {"enter takes the default yes", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Return); }, true},
    };
    for (const auto& c : cases) {
        Seen seen;
        ModalDriver driver([&](QWidget* dialog) {
            // Look first: the answer closes the dialog, and btn_1 would then no longer count as
            // visible.
            seen = look(dialog);
            c.answer(dialog);
        });
        MessageDialog dialog(nullptr);
        const bool result = dialog.question(QStringLiteral("注销"), QStringLiteral("确认要退出当前账户吗？"));
        ASSERT_TRUE(driver.fired()) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(seen.icon, QStringLiteral("image: url(:/resources/icon_question.png);"));
        EXPECT_TRUE(seen.btn1Visible);
        EXPECT_EQ(seen.btn1Text, QStringLiteral("是"));
        EXPECT_EQ(seen.btn2Text, QStringLiteral("否"));
        EXPECT_TRUE(seen.btn1Default);
        EXPECT_FALSE(seen.btn2Default);
    }
}

// Server texts are plain: markup shows as typed and the Windows line ends of
// the messages become line breaks.
TEST(MessageDialogTest, PlainTextShowsMarkupLiterally) {
    Seen seen;
    ModalDriver driver([&seen](QWidget* dialog) {
        seen = look(dialog);
        dialog->close();
    });
    MessageDialog dialog(nullptr);
    dialog.information(QStringLiteral("升级"), QStringLiteral("检测版本失败。\r\n<b>x</b>"));
    ASSERT_TRUE(driver.fired());
    EXPECT_EQ(seen.format, Qt::PlainText);
    // Only the carriage return is gone; the tags remain as ordinary characters.
    EXPECT_EQ(seen.text, QStringLiteral("检测版本失败。\n<b>x</b>"));
}

// The program's own link messages are rich text; their links open in the
// browser only when they are web pages.
TEST(MessageDialogTest, RichTextLinksOpenOnlyWebPages) {
    qk::test::UrlCatcher catcher;
    const QString html = QStringLiteral("<a href='http://site.example/'><font color=#617f48>官网</font></a>"
                                        "<br><a href='file:///etc/passwd'>f</a>");
    ModalDriver driver([](QWidget* dialog) {
        auto* info = dialog->findChild<QLabel*>(QStringLiteral("labelInfo"));
        EXPECT_EQ(info->textFormat(), Qt::RichText);
        // Emits the label's signal directly instead of clicking, which would need the position of
        // each link in the laid-out text. Whatever is connected to the signal runs as for a real
        // click.
        emit info->linkActivated(QStringLiteral("http://site.example/"));
        emit info->linkActivated(QStringLiteral("file:///etc/passwd"));
        dialog->close();
    });
    MessageDialog dialog(nullptr);
    // Rich text must be asked for; the calls above that leave the format out show plain text.
    dialog.information(QStringLiteral("关于本软件"), html, Qt::RichText);
    ASSERT_TRUE(driver.fired());
    // Two links were activated and one arrived, so the file link was dropped. The check also
    // guards first(), which needs a list that is not empty.
    ASSERT_EQ(catcher.urls().size(), 1);
    EXPECT_EQ(catcher.urls().first(), QUrl(QStringLiteral("http://site.example/")));
}

} // namespace
