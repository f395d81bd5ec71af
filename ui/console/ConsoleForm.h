#pragma once

#include <memory>

#include <QWidget>

#include "core/String.h"
#include "core/Timer.h"
#include "ui/logic/console/AutoRestart.h"

class ConsoleScreen;
class IPageHost;
class QAction;
class QMenu;

namespace Ui {
class ConsoleForm;
}

// The console tab page: starts, stops and restarts the game server, shows its
// console as it arrives and the program's own notices, and sends what the
// user types. Its own 100 ms timer pumps the server's output into the view
// and the event hub (where the players page reads joins and leaves), also
// while the main window waits in pending; the main window's tick drives the
// process state. GUI thread only, except the stop's wait task, which only
// asks the launcher whether its process runs.
class ConsoleForm : public QWidget {
    Q_OBJECT

public:
    // The output pump's period.
    static constexpr int PUMP_MS = 100;
    // An empty command goes to a server that has not said it is ready, this
    // often.
    static constexpr int READY_WAIT_MS = 10000;
    // How long a stop waits for the server to end after "stop", then after
    // the request to end (SIGTERM) before it is killed, and how often it
    // looks.
    static constexpr int STOP_WAIT_MS = 60000;
    static constexpr int END_WAIT_MS = 60000;
    static constexpr int STOP_POLL_MS = 1000;

    explicit ConsoleForm(QWidget* parent = nullptr);
    ~ConsoleForm() override;

    // The main window hands itself over once; not owned.
    void init(IPageHost* mainWindow);
    void tick();

    // One line into the view (the oldest tenth goes once it holds more than
    // ConsoleText::MAX_LINES); server text always shows as text.
    void appendLine(const QString& line);
    // "[控制台] " + text, bold.
    void appendConsole(const qk::core::String& text);
    // Starts the server through the start service, as the user asks for it
    // ("console.clear_log" applies); a failure is shown.
    bool launcherStart();
    // Asks the server to stop and waits, events pumping, until it has ended.
    // A server still running after STOP_WAIT_MS is asked to end (SIGTERM, so
    // its shutdown hook saves the world) and after END_WAIT_MS more is
    // killed; a console line says which of the two ended it. The next tick
    // sets the page back.
    void launcherStop();
    void setRunningUi(bool running);

protected:
    void timerEvent(QTimerEvent* event) override;

private slots:
    void on_btnServerMenu_clicked();
    void on_editConsoleInput_returnPressed();
    void _on_actServerStart_triggered();
    void _on_actServerStop_triggered();
    void _on_actServerRestart_triggered();
    void _on_actServerDir_triggered();
    void _on_actSettings_triggered();

private:
    // Waits in pending (the panel shows the text unless it is empty) until
    // the server has ended or ms have passed; true when it has ended.
    bool _waitForEnd(const QString& text, int ms);
    // byUser: a start the user asked for (the log files may go, the count
    // of automatic restarts begins afresh), else an automatic restart.
    bool _start(bool byUser);
    void _pumpOutput();
    // Every server line: into the view unless a flood cuts it there, to the
    // output listeners, and the ready line's work.
    void _handleLine(const qk::core::String& line, bool shown);
    bool _setting(const char16_t* key);

    Ui::ConsoleForm* ui;
    // Writes the view (ui's editConsoleScreen).
    std::unique_ptr<ConsoleScreen> m_screen;
    IPageHost* m_mainWindow = nullptr; // not owned
    QMenu* m_menu;
    QAction* m_actStart;
    QAction* m_actStop;
    QAction* m_actRestart;
    // The running server was started here and no stop was asked for here
    // since: its end is unexpected.
    bool m_startedByUser = false;
    // READY_WAIT_MS from a start until the ready line, then interval 0.
    qk::core::Timer m_readyTimer;
    AutoRestart m_autoRestart;
    int m_pumpTimer = 0;
};
