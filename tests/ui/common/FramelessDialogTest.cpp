/*
 * Checks where the dialogs are placed, which style sheet they take, how they are dragged and what
 * the input dialog returns. The drag test builds its mouse events by hand and sends them straight
 * to the dialog, always as press, move, release. The input tests answer a blocking getText from a
 * driver set up beforehand.
 */
#include "ui/common/FramelessDialog.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/ui/common/support/UiTestSupport.h"
#include "ui/common/InputDialog.h"
#include "ui/common/MessageDialog.h"
#include "ui/common/PendingDialog.h"

namespace {

// Each half is cut to a whole number before subtracting. The first case gives 100 + 300 - 186 =
// 214, where QRect::center() of an even width would start one pixel lower. The last has a parent
// smaller than the dialog: the result, (-50, 0), is not pushed back onto the screen.
TEST(FramelessDialogTest, CentresOnTheParentWithTruncatedHalves) {
    const struct {
        QRect parent;
        QSize own;
        QPoint expected;
    } cases[] = {
        {QRect(100, 50, 600, 400), QSize(372, 180), QPoint(100 + 300 - 186, 50 + 200 - 90)},
        {QRect(0, 0, 601, 401), QSize(331, 70), QPoint(300 - 165, 200 - 35)},
        {QRect(-40, 10, 10, 10), QSize(31, 31), QPoint(-40 + 5 - 15, 10 + 5 - 15)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FramelessDialog::centredOn(c.parent, c.own), c.expected);
    }
}

// With a parent, every dialog takes its sheet and sits centred on it.
TEST(FramelessDialogTest, DialogsTakeTheParentSheetAndPlace) {
    QMainWindow parent;
    parent.setStyleSheet(QStringLiteral("#imgBanner{background-color: rgb(97,127,72);}"));
    parent.setGeometry(120, 80, 600, 400);
    MessageDialog message(&parent);
    InputDialog input(&parent);
    PendingDialog pending(&parent);
    for (QDialog* dialog : std::initializer_list<QDialog*>{&message, &input}) {
        EXPECT_EQ(dialog->styleSheet(), parent.styleSheet());
        EXPECT_TRUE(dialog->testAttribute(Qt::WA_TranslucentBackground));
        EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
        // The dialogs have not been shown yet, so the place must already be set by construction.
        EXPECT_EQ(dialog->pos(), FramelessDialog::centredOn(QRect(120, 80, 600, 400), dialog->size()));
    }
    // The busy panel keeps its own white-on-dark sheet.
    EXPECT_NE(pending.styleSheet(), parent.styleSheet());
    // The halves are cut separately: 120 + 300 - 165 = 255 and 80 + 200 - 35 = 245. Halving the
    // difference of the widths, 269 / 2, would give 254.
    EXPECT_EQ(pending.pos(), FramelessDialog::centredOn(QRect(120, 80, 600, 400), QSize(331, 70)));
}

void press(QWidget* widget, QPoint local) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(local), QPointF(widget->mapToGlobal(local)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Takes a global point because the dialog moves under the mouse. No button causes a move, so the
// left one appears only among the held buttons.
void moveTo(QWidget* widget, QPoint global) {
    QMouseEvent event(QEvent::MouseMove, QPointF(widget->mapFromGlobal(global)), QPointF(global),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The released button is named as the cause and is no longer among the held ones. The point is
// just the widget's corner, as a release should not move the dialog.
void release(QWidget* widget) {
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(0, 0), QPointF(widget->mapToGlobal(QPoint(0, 0))),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Offscreen has no system move, so the manual drag takes over: a press in the
// title strip drags the dialog, a press below it does not.
TEST(FramelessDialogTest, TitleStripDragsTheDialogElsewhereNot) {
    InputDialog dialog(nullptr);
    dialog.move(200, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    press(&dialog, QPoint(300, 20)); // inside the strip (7..35), any x
    // The press point is (500, 220) on screen while the dialog is at (200, 200). Moving to (535,
    // 208) shifts the dialog by the same (35, -12), to (235, 188).
    moveTo(&dialog, dialog.mapToGlobal(QPoint(300, 20)) + QPoint(35, -12));
    release(&dialog);
    EXPECT_EQ(dialog.pos(), QPoint(235, 188));

    press(&dialog, QPoint(100, 60)); // below the strip
    // A drag here would have led to (285, 238), so an unchanged position shows that the press was
    // ignored.
    moveTo(&dialog, dialog.mapToGlobal(QPoint(100, 60)) + QPoint(50, 50));
    release(&dialog);
    EXPECT_EQ(dialog.pos(), QPoint(235, 188));
    dialog.close();
}

TEST(FramelessDialogTest, InputDialogReturnsTheTextOnlyWhenAccepted) {
    qk::test::ModalDriver ok([](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("editInput"));
        // Puts the cursor at the end and drops any selection, so the typed x is appended instead
        // of replacing the text.
        edit->setCursorPosition(edit->text().size());
        QTest::keyClicks(edit, QStringLiteral("x"));
        qk::test::clickChild(dialog, "btnOk");
    });
    InputDialog first(nullptr);
    // The string goes both ways: it fills the edit first and receives the edited text on
    // acceptance. After a cancel it keeps what it held.
    QString text = QStringLiteral("abc");
    EXPECT_TRUE(first.getText(QStringLiteral("名称"), QStringLiteral("请输入："), &text));
    EXPECT_EQ(text, QStringLiteral("abcx"));

    qk::test::ModalDriver cancel([](QWidget* dialog) { qk::test::clickChild(dialog, "btnCancel"); });
    InputDialog second(nullptr);
    EXPECT_FALSE(second.getText(QStringLiteral("名称"), QStringLiteral("请输入："), &text));
    EXPECT_EQ(text, QStringLiteral("abcx"));
}

// QLineEdit counts UTF-16 units, so a character outside the basic plane uses two of the 32.
TEST(FramelessDialogTest, InputIsLimitedTo32Units) {
    InputDialog dialog(nullptr);
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("editInput"))->maxLength(), 32);
}

} // namespace
