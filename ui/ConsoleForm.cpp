#include "ui/ConsoleForm.h"

#include <QPlainTextEdit>

#include "core/lang/Thread.h"
#include "ui/IPageHost.h"
#include "ui/ListenerHub.h"
#include "ui/QtText.h"
#include "webtask/service/McServerLauncher.h"

ConsoleForm::ConsoleForm(QWidget* parent) : QWidget(parent), m_screen(new QPlainTextEdit(this)) {
    resize(586, 301);
    m_screen->setObjectName(QStringLiteral("editConsoleScreen"));
    m_screen->setGeometry(0, 0, 586, 301);
    m_screen->setReadOnly(true);
}

void ConsoleForm::init(IPageHost* mainWindow) {
    m_mainWindow = mainWindow;
}

void ConsoleForm::tick() {}

void ConsoleForm::appendConsole(const qk::core::String& text) {
    m_screen->appendPlainText(QStringLiteral("[控制台] ") + toQString(text));
}

void ConsoleForm::launcherStop() {
    appendConsole(qk::core::String(u"正在停止..."));
    webtask::McServerLauncher& launcher = m_mainWindow->launcher();
    launcher.writeLine(qk::core::String(u"stop"));
    m_mainWindow->listeners().fireServerStopping();
    m_mainWindow->pending(QString(), [&launcher] {
        while (launcher.isRunning()) {
            qk::core::Thread::sleep(1000);
        }
    });
    m_mainWindow->listeners().fireServerStopped();
}
