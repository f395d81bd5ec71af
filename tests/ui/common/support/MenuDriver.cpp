/*
 * Drives a modal context menu from a timer, because the call that opens the menu does not return
 * until the menu closes. The callback gets the open menu and can pick an entry through the text
 * lookup and a Return key press, or list what is shown.
 */
#include "tests/ui/common/support/MenuDriver.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace qk::test {

bool runContextMenu(QAbstractScrollArea* view, const QPoint& pos, const std::function<void(QMenu*)>& act) {
    bool seen = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || seen) {
            return;
        }
        // Set before act runs, so a tick from an event loop inside act cannot call it again.
        seen = true;
        timer.stop();
        act(menu);
        // A menu left open would keep its exec(), and so the sendEvent below, from returning.
        if (menu->isVisible()) {
            menu->close();
        }
    });
    timer.start(10);
    // A scroll area takes mouse context-menu events on its viewport.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos);
    QApplication::sendEvent(view->viewport(), &event);
    return seen;
}

QAction* findMenuAction(QMenu* menu, const std::string& prefix) {
    for (QAction* action : menu->actions()) {
        // With position 0, rfind matches only at the start: "Open" finds "Open file", not "Do
        // Open".
        if (action->text().toStdString().rfind(prefix, 0) == 0) {
            return action;
        }
    }
    return nullptr;
}

void chooseMenuAction(QMenu* menu, const std::string& prefix) {
    QAction* action = findMenuAction(menu, prefix);
    ASSERT_NE(action, nullptr) << prefix;
    menu->setActiveAction(action);
    QTest::keyClick(menu, Qt::Key_Return);
}

std::vector<std::string> visibleMenuTexts(QMenu* menu) {
    std::vector<std::string> out;
    for (QAction* action : menu->actions()) {
        if (action->isVisible()) {
            out.push_back(action->isSeparator()
                              ? "-"
                              : action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
        }
    }
    return out;
}

} // namespace qk::test
