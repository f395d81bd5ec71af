#pragma once

// The pages of the window as the whole-window tests look at them: the
// players table read row by row, the console screen waited on and the game
// server started from the console page's menu. GUI thread only.

#include <chrono>
#include <string>
#include <vector>

class QTableWidget;
class QWidget;

namespace qk::test {

// The texts of the first row whose first cell holds first; empty when no row
// does.
std::vector<std::string> tableRow(QTableWidget* table, const std::string& first);
// The index of that row, or -1.
int tableRowIndex(QTableWidget* table, const std::string& first);

// Pumps events until the console screen below root ("editConsoleScreen")
// shows the text or the limit passes; whether it did.
bool consoleShows(QWidget* root, const std::string& text, std::chrono::milliseconds limit);
// Triggers the "启动" entry of the console page's menu below root
// ("tabConsole"); false when there is none.
bool startFromConsoleMenu(QWidget* root);

} // namespace qk::test
