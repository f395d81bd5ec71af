#pragma once

#include <QWidget>

#include "core/String.h"

class IPageHost;
class QPlainTextEdit;

// The console tab page: the game server's console and the program's notices.
// The main window hands itself over through init, then calls tick every
// second. GUI thread only.
class ConsoleForm : public QWidget {
    Q_OBJECT

public:
    explicit ConsoleForm(QWidget* parent = nullptr);

    void init(IPageHost* mainWindow);
    void tick();
    // "[控制台] " + text as a line of the console view.
    void appendConsole(const qk::core::String& text);
    // Asks the server to stop and waits, events pumping, until it has ended.
    void launcherStop();

private:
    IPageHost* m_mainWindow = nullptr; // not owned
    QPlainTextEdit* m_screen;
};
