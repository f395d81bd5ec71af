/*
 * Looks up table rows, console text and the start entry under a given widget, and reports a miss
 * as an empty row, -1 or false.
 */
#include "tests/ui/support/WindowPages.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableWidget>

#include "tests/ui/common/support/MenuDriver.h"
#include "tests/ui/common/support/UiTestSupport.h"
#include "ui/console/ConsoleForm.h"

namespace qk::test {

std::vector<std::string> tableRow(QTableWidget* table, const std::string& first) {
    const int r = tableRowIndex(table, first);
    std::vector<std::string> row;
    // Without a match r is -1 and the loop never runs, which leaves the row empty.
    for (int c = 0; r >= 0 && c < table->columnCount(); ++c) {
        row.push_back(table->item(r, c)->text().toStdString());
    }
    return row;
}

int tableRowIndex(QTableWidget* table, const std::string& first) {
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, 0)->text().toStdString() == first) {
            // With duplicates the topmost row wins.
            return r;
        }
    }
    return -1;
}

bool consoleShows(QWidget* root, const std::string& text, std::chrono::milliseconds limit) {
    auto* screen = namedChild<QPlainTextEdit>(root, "editConsoleScreen");
    return screen != nullptr &&
           waitForUi([&] { return screen->toPlainText().contains(QString::fromStdString(text)); }, limit);
}

bool startFromConsoleMenu(QWidget* root) {
    auto* console = namedChild<ConsoleForm>(root, "tabConsole");
    // Takes the first menu found under the console. A null is carried through each step, so the
    // one check below covers a missing console, menu or entry.
    QMenu* menu = console == nullptr ? nullptr : console->findChild<QMenu*>();
    QAction* start = menu == nullptr ? nullptr : findMenuAction(menu, "启动");
    if (start == nullptr) {
        return false;
    }
    start->trigger();
    // True means the entry was triggered, not that the server is up.
    return true;
}

} // namespace qk::test
