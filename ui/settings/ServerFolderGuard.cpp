#include "ui/settings/ServerFolderGuard.h"

#include "ui/common/MessageDialog.h"
#include "webtask/service/McServerLauncher.h"

ServerFolderGuard::ServerFolderGuard(QWidget* dialog, webtask::McServerLauncher* launcher)
    : m_dialog(dialog), m_launcher(launcher) {}

bool ServerFolderGuard::allows(const QString& runningText, const QString& questionTitle,
                               const QString& questionText) {
    if (!_stopped(runningText)) {
        return false;
    }
    if (questionTitle.isEmpty()) {
        return true;
    }
    return MessageDialog(m_dialog).question(questionTitle, questionText) && _stopped(runningText);
}

bool ServerFolderGuard::_stopped(const QString& runningText) {
    if (!m_launcher->isRunning()) {
        return true;
    }
    MessageDialog(m_dialog).information(QStringLiteral("提示"), runningText);
    return false;
}
