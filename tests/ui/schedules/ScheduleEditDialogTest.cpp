/*
 * Opens the schedule edit dialog modally over a bare main window and checks its layout, the values
 * it shows, the input it refuses and what its getters return. execAdd and execEdit block until the
 * dialog closes, so a ModalDriver has to be in place first; its callback then works inside the
 * open dialog. The callback saves what it sees into locals captured by reference, because most
 * assertions come after the blocking call has returned. A refusal opens a second modal box from
 * within the OK click, which takes a nested driver of its own.
 */
#include "ui/schedules/ScheduleEditDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"
#include "tests/ui/common/support/FormCheck.h"
#include "tests/ui/common/support/UiTestSupport.h"

namespace {

using qk::core::String;
using qk::test::ModalDriver;
using qk::test::toUtf8;

// T cannot be deduced from the arguments, so callers name the widget class themselves.
template <typename T> T* child(QWidget* dialog, const char* name) {
    return qk::test::namedChild<T>(dialog, name);
}

// The fields as the dialog showed them when it opened.
struct Shown {
    QString name;
    bool nameEnabled = false;
    QString cmd;
    QString minutes;
    bool enabled = false;
    QString okText;
};

// Copies the values out of the widgets, so the snapshot stays as it was when the callback goes on
// to type or click. It has to run before type(), which overwrites three of these fields.
Shown look(QWidget* dialog) {
    Shown shown;
    shown.name = child<QLineEdit>(dialog, "lineEditCaption")->text();
    shown.nameEnabled = child<QLineEdit>(dialog, "lineEditCaption")->isEnabled();
    shown.cmd = child<QPlainTextEdit>(dialog, "plainTextEditCmd")->toPlainText();
    shown.minutes = child<QLineEdit>(dialog, "lineEditMinute")->text();
    shown.enabled = child<QCheckBox>(dialog, "checkBoxEnabled")->isChecked();
    shown.okText = child<QPushButton>(dialog, "btnOK")->text();
    return shown;
}

// Names are narrow literals with Chinese text in some tests, hence fromUtf8. setText also works on
// a disabled line edit, so this can be used in edit mode, where the name field is locked.
void type(QWidget* dialog, const char* name, const QString& minutes, const QString& cmd) {
    child<QLineEdit>(dialog, "lineEditCaption")->setText(QString::fromUtf8(name));
    child<QLineEdit>(dialog, "lineEditMinute")->setText(minutes);
    child<QPlainTextEdit>(dialog, "plainTextEditCmd")->setPlainText(cmd);
}

class ScheduleEditDialogTest : public ::testing::Test {
protected:
    // Parent of the dialogs. They are locals of the test bodies and so are destroyed before this
    // member; a parent destroyed first would try to delete a child that lives on the stack.
    QMainWindow m_window;
};

TEST_F(ScheduleEditDialogTest, TheFormHasItsWidgetsInPlace) {
    ScheduleEditDialog dialog(&m_window);
    EXPECT_EQ(dialog.size(), QSize(395, 311));
    EXPECT_EQ(dialog.objectName(), QStringLiteral("ScheduleEditDialog"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dialog"));
    // Rows read as name, class, parent name and rectangle within that parent. For example btnClose
    // starts at 353 and is 28 wide, ending at 381, the banner's width; the banner's own 7 + 381
    // leaves a margin of 7 in the 395 wide dialog.
    qk::test::expectForm(&dialog,
                         {
                             {"widgetBackground", "QWidget", "ScheduleEditDialog", {0, 0, 395, 311}},
                             {"imgBanner", "QWidget", "widgetBackground", {7, 7, 381, 28}},
                             {"labelCaption", "QLabel", "imgBanner", {6, 4, 291, 21}},
                             {"btnClose", "QToolButton", "imgBanner", {353, 0, 28, 28}},
                             {"widget", "QWidget", "widgetBackground", {17, 257, 361, 41}},
                             {"btnOK", "QPushButton", "widget", {210, 10, 71, 26}},
                             {"btnCancel", "QPushButton", "widget", {290, 10, 71, 26}},
                             {"label_2", "QLabel", "widgetBackground", {16, 50, 61, 30}},
                             {"lineEditCaption", "QLineEdit", "widgetBackground", {80, 50, 277, 29}},
                             {"label_4", "QLabel", "widgetBackground", {16, 90, 61, 30}},
                             {"plainTextEditCmd", "QPlainTextEdit", "widgetBackground", {80, 90, 277, 111}},
                             {"label_3", "QLabel", "widgetBackground", {16, 210, 61, 30}},
                             {"lineEditMinute", "QLineEdit", "widgetBackground", {80, 210, 67, 29}},
                             {"label_5", "QLabel", "widgetBackground", {160, 210, 31, 30}},
                             {"checkBoxEnabled", "QCheckBox", "widgetBackground", {227, 217, 51, 16}},
                         });
    EXPECT_EQ(child<QLabel>(&dialog, "labelCaption")->text(), QStringLiteral("计划任务"));
    EXPECT_EQ(child<QLineEdit>(&dialog, "lineEditCaption")->placeholderText(), QStringLiteral("未命名"));
    EXPECT_EQ(child<QLabel>(&dialog, "label_5")->text(), QStringLiteral("分钟"));
    EXPECT_EQ(child<QCheckBox>(&dialog, "checkBoxEnabled")->text(), QStringLiteral("启用"));
    EXPECT_TRUE(child<QPushButton>(&dialog, "btnOK")->isDefault());
    EXPECT_EQ(child<QLineEdit>(&dialog, "lineEditMinute")->alignment(), Qt::AlignCenter);
    EXPECT_EQ(child<QPushButton>(&dialog, "btnCancel")->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ScheduleEditDialogTest, AddModeStartsFreshAndHandsBackWhatWasTyped) {
    ScheduleEditDialog dialog(&m_window);
    Shown shown;
    ModalDriver driver([&shown](QWidget* d) {
        shown = look(d);
        // Three conversions are put to work here. The leading digits of "10abc" count as 10
        // minutes, giving 10 * 60 = 600 seconds; "\n" comes back as "\r\n"; and the slash that
        // starts the whole text is dropped while the one on the second line stays.
        type(d, "备份", QStringLiteral("10abc"), QStringLiteral("/save-all\n/say done"));
        child<QCheckBox>(d, "checkBoxEnabled")->setChecked(false);
        qk::test::clickChild(d, "btnOK");
    });
    ASSERT_TRUE(dialog.execAdd(String(u"任务-3")));
    // A driver that never ran would leave shown at its default values, and the comparisons below
    // would mean nothing.
    ASSERT_TRUE(driver.fired());
    EXPECT_EQ(shown.name, QStringLiteral("任务-3"));
    EXPECT_TRUE(shown.nameEnabled);
    EXPECT_EQ(shown.cmd, QString());
    EXPECT_EQ(shown.minutes, QString());
    EXPECT_TRUE(shown.enabled);
    EXPECT_EQ(shown.okText, QStringLiteral("添加"));
    EXPECT_EQ(toUtf8(dialog.name()), "备份");
    EXPECT_EQ(toUtf8(dialog.commandText()), "save-all\r\n/say done");
    EXPECT_EQ(dialog.cycleSeconds(), 600);
    // False because the callback cleared a box that was ticked when the dialog opened.
    EXPECT_FALSE(dialog.isEnabled());
}

TEST_F(ScheduleEditDialogTest, EditModeShowsWholeMinutesAndAFixedName) {
    ScheduleEditDialog dialog(&m_window);
    Shown shown;
    ModalDriver driver([&shown](QWidget* d) {
        shown = look(d);
        qk::test::clickChild(d, "btnOK");
    });
    // 90 is chosen because it does not divide evenly: 90 / 60 gives 1, and the 30 seconds left
    // over have no place in a field of whole minutes.
    ASSERT_TRUE(dialog.execEdit(String(u"a"), String(u"say a\r\nsay b"), false, 90));
    EXPECT_EQ(shown.name, QStringLiteral("a"));
    EXPECT_FALSE(shown.nameEnabled);
    // toPlainText() separates lines with a bare "\n", so "\r\n" has to be restored on the way out;
    // the commandText() check below covers that.
    EXPECT_EQ(shown.cmd, QStringLiteral("say a\nsay b"));
    EXPECT_EQ(shown.minutes, QStringLiteral("1"));
    EXPECT_FALSE(shown.enabled);
    EXPECT_EQ(shown.okText, QStringLiteral("保存"));
    // Unchanged, a 90 s period comes back as 60 s, the commands as stored.
    EXPECT_EQ(dialog.cycleSeconds(), 60);
    EXPECT_EQ(toUtf8(dialog.commandText()), "say a\r\nsay b");
    EXPECT_EQ(toUtf8(dialog.name()), "a");
}

TEST_F(ScheduleEditDialogTest, APeriodThatIsNoPositiveNumberKeepsTheDialogOpen) {
    for (const char* minutes : {"abc", "0", "-5", ""}) {
        ScheduleEditDialog dialog(&m_window);
        QString message;
        bool stayedOpen = false;
        ModalDriver driver([&](QWidget* d) {
            type(d, "x", QString::fromLatin1(minutes), QStringLiteral("say"));
            {
                // The message box runs inside the OK click, so its driver must exist before the
                // click. The block ends it before the second OK, where no message is expected.
                ModalDriver info([&message](QWidget* m) {
                    message = child<QLabel>(m, "labelInfo")->text();
                    qk::test::clickChild(m, "btn_2");
                });
                qk::test::clickChild(d, "btnOK");
                EXPECT_TRUE(info.fired()) << minutes;
                EXPECT_EQ(info.dialogClass(), QStringLiteral("MessageDialog"));
            }
            // Taken inside the callback, since after execAdd returns the dialog is closed whatever
            // happened here.
            stayedOpen = d->isVisible();
            // A valid period lets the second OK close the dialog; otherwise execAdd would not
            // return. 5 minutes give the 300 seconds checked below.
            child<QLineEdit>(d, "lineEditMinute")->setText(QStringLiteral("5"));
            qk::test::clickChild(d, "btnOK");
        });
        ASSERT_TRUE(dialog.execAdd(String(u"x")));
        EXPECT_EQ(message, QStringLiteral("请输入有效的时间周期。")) << minutes;
        EXPECT_TRUE(stayedOpen) << minutes;
        EXPECT_EQ(dialog.cycleSeconds(), 300);
    }
}

TEST_F(ScheduleEditDialogTest, ANameThatCannotBeAFileIsRefusedWithTheInputKept) {
    // A schedule's name becomes a file name ("a" is kept as a.json), so path separators, the colon
    // and the two directory names are refused.
    for (const char* name : {"a/b", "a\\b", "c:d", ".", ".."}) {
        ScheduleEditDialog dialog(&m_window);
        QString message;
        QString keptCmd;
        ModalDriver driver([&](QWidget* d) {
            // Period and command are valid, which leaves the name as the sole reason for the
            // refusal.
            type(d, name, QStringLiteral("5"), QStringLiteral("say kept"));
            {
                ModalDriver info([&message](QWidget* m) {
                    message = child<QLabel>(m, "labelInfo")->text();
                    qk::test::clickChild(m, "btn_2");
                });
                qk::test::clickChild(d, "btnOK");
                EXPECT_TRUE(info.fired()) << name;
            }
            // Read before the name is corrected, to see that the refusal left the other input
            // alone.
            keptCmd = child<QPlainTextEdit>(d, "plainTextEditCmd")->toPlainText();
            child<QLineEdit>(d, "lineEditCaption")->setText(QStringLiteral("ok"));
            qk::test::clickChild(d, "btnOK");
        });
        ASSERT_TRUE(dialog.execAdd(String(u"任务-0")));
        EXPECT_EQ(message, QStringLiteral("名称不能含有“/”“\\”“:”，也不能是“.”或“..”。")) << name;
        EXPECT_EQ(keptCmd, QStringLiteral("say kept"));
        EXPECT_EQ(toUtf8(dialog.name()), "ok");
    }
}

TEST_F(ScheduleEditDialogTest, CancelCloseAndEscapeRejectAndClearTheFields) {
    for (const char* how : {"btnCancel", "btnClose", "escape"}) {
        ScheduleEditDialog dialog(&m_window);
        ModalDriver driver([how](QWidget* d) {
            // Differs from the values passed to execEdit, so neither the typed nor the original
            // ones may show up in the getters after a rejection.
            type(d, "x", QStringLiteral("5"), QStringLiteral("say"));
            if (QString::fromLatin1(how) == QStringLiteral("escape")) {
                QTest::keyClick(d, Qt::Key_Escape);
            } else {
                qk::test::clickChild(d, how);
            }
        });
        // Callers must look at this result before using the getters: after a rejection the period
        // is 0 and the schedule reads as disabled, although 600 and true were passed in.
        EXPECT_FALSE(dialog.execEdit(String(u"a"), String(u"say a"), true, 600)) << how;
        ASSERT_TRUE(driver.fired()) << how;
        EXPECT_EQ(dialog.name(), String()) << how;
        EXPECT_EQ(dialog.commandText(), String()) << how;
        EXPECT_EQ(dialog.cycleSeconds(), 0) << how;
        EXPECT_FALSE(dialog.isEnabled()) << how;
    }
}

TEST_F(ScheduleEditDialogTest, ItTakesTheParentsSheetAndCentresOnIt) {
    // Sheet and geometry are set before the dialog is built, because it is compared with the
    // window right after construction, without being shown.
    m_window.setStyleSheet(QStringLiteral("#imgBanner{background-color: rgb(97,127,72);}"));
    m_window.setGeometry(100, 60, 600, 400);
    ScheduleEditDialog dialog(&m_window);
    // styleSheet() returns a widget's own sheet and not what cascades down from a parent, so
    // equality means the dialog took over the text itself.
    EXPECT_EQ(dialog.styleSheet(), m_window.styleSheet());
    EXPECT_EQ(dialog.pos(), FramelessDialog::centredOn(QRect(100, 60, 600, 400), QSize(395, 311)));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
}

} // namespace
