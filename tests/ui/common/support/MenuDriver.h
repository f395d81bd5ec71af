#pragma once

// Context menus in widget tests: a right click on a view whose menu runs
// modally (QMenu::exec), and choosing one of its entries as a user would.

#include <functional>
#include <string>
#include <vector>

class QAbstractScrollArea;
class QAction;
class QMenu;
class QPoint;

namespace qk::test {

// Sends a mouse context-menu event to the view's viewport at pos; act runs
// on the menu once it pops up (it is closed afterwards unless act closed it).
// False when no menu popped up.
bool runContextMenu(QAbstractScrollArea* view, const QPoint& pos, const std::function<void(QMenu*)>& act);
// The first entry whose text begins with prefix, or null.
QAction* findMenuAction(QMenu* menu, const std::string& prefix);
// Makes that entry current and presses Return on the menu.
void chooseMenuAction(QMenu* menu, const std::string& prefix);
// The texts of the visible entries ("-" for a separator, " (off)" after a
// disabled one).
std::vector<std::string> visibleMenuTexts(QMenu* menu);

} // namespace qk::test
