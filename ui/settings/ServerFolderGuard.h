#pragma once

#include <QString>

class QWidget;

namespace webtask {
class McServerLauncher;
}

// The gate before the version and settings dialogs change the server folder
// (install, reset, fresh install): never while the game server runs, and,
// when the work asks first, only after "是". The server is asked about again
// right after the answer, because the console page's automatic restart can
// start it while the question is open. Messages go to the given dialog. GUI
// thread only.
class ServerFolderGuard {
public:
    // Neither is owned.
    ServerFolderGuard(QWidget* dialog, webtask::McServerLauncher* launcher);

    // True when the work may start. A running server is told with the
    // information runningText under "提示"; an empty question title asks
    // nothing.
    bool allows(const QString& runningText, const QString& questionTitle = QString(),
                const QString& questionText = QString());

private:
    bool _stopped(const QString& runningText);

    QWidget* m_dialog;
    webtask::McServerLauncher* m_launcher;
};
