#include "ui/console/ConsoleForm.h"

#include <algorithm>

#include <QCursor>
#include <QDesktopServices>
#include <QMenu>
#include <QTimerEvent>
#include <QUrl>

#include "core/Integer.h"
#include "core/lang/Thread.h"
#include "ui/app/IPageHost.h"
#include "ui/common/MessageDialog.h"
#include "ui/common/QtText.h"
#include "ui/console/ConsoleScreen.h"
#include "ui/logic/app/ListenerHub.h"
#include "ui/logic/console/ConsolePump.h"
#include "ui/logic/console/ConsoleText.h"
#include "ui/logic/console/ServerLogFiles.h"
#include "ui/settings/SettingDialog.h"
#include "ui_ConsoleForm.h"
#include "util/Properties.h"
#include "webtask/service/Client.h"
#include "webtask/service/McServerLaunchService.h"
#include "webtask/service/McServerLauncher.h"
#include "webtask/util/Paths.h"
#include "webtask/util/SettingKeys.h"

using qk::core::String;

namespace {

const char* const IDLE_TEXT = "点击控制按钮启动游戏服务";

// Whole seconds of a wait, for the notices.
String seconds(int ms) {
    return qk::core::Integer(ms / 1000).toString();
}

} // namespace

ConsoleForm::ConsoleForm(QWidget* parent)
    : QWidget(parent), ui(new Ui::ConsoleForm), m_menu(new QMenu(this)), m_readyTimer(0) {
    ui->setupUi(this);
    m_screen = std::make_unique<ConsoleScreen>(ui->editConsoleScreen);
    m_actStart = new QAction(QStringLiteral("启动"), this);
    m_actStop = new QAction(QStringLiteral("停止"), this);
    m_actRestart = new QAction(QStringLiteral("重启"), this);
    auto* actServerDir = new QAction(QStringLiteral("打开文件夹"), this);
    auto* actSettings = new QAction(QStringLiteral("设置"), this);
    m_menu->addAction(m_actStart);
    m_menu->addAction(m_actStop);
    m_menu->addAction(m_actRestart);
    m_menu->addSeparator();
    m_menu->addAction(actServerDir);
    m_menu->addAction(actSettings);
    connect(m_actStart, &QAction::triggered, this, &ConsoleForm::_on_actServerStart_triggered);
    connect(m_actStop, &QAction::triggered, this, &ConsoleForm::_on_actServerStop_triggered);
    connect(m_actRestart, &QAction::triggered, this, &ConsoleForm::_on_actServerRestart_triggered);
    connect(actServerDir, &QAction::triggered, this, &ConsoleForm::_on_actServerDir_triggered);
    connect(actSettings, &QAction::triggered, this, &ConsoleForm::_on_actSettings_triggered);
    m_actStop->setEnabled(false);
    m_actRestart->setEnabled(false);
    m_pumpTimer = startTimer(PUMP_MS);
}

ConsoleForm::~ConsoleForm() {
    delete ui;
}

void ConsoleForm::init(IPageHost* mainWindow) {
    m_mainWindow = mainWindow;
}

void ConsoleForm::appendLine(const QString& line) {
    m_screen->appendLine(line);
}

void ConsoleForm::appendConsole(const String& text) {
    appendLine(toQString(ConsoleText::notice(text)));
}

bool ConsoleForm::launcherStart() {
    return _start(true);
}

bool ConsoleForm::_start(bool byUser) {
    webtask::Client& client = m_mainWindow->client();
    if (byUser) {
        m_autoRestart.reset();
        // An automatic restart keeps the logs: they tell why the server ended.
        if (_setting(webtask::SettingKeys::CLEAR_LOG)) {
            ServerLogFiles::removeAll(client.getPaths().SERVER_DIR);
        }
    }
    webtask::McServerLaunchService service(&client);
    if (!service.start(&m_mainWindow->launcher())) {
        MessageDialog(m_mainWindow->hostWindow())
            .information(QStringLiteral("提示"), toQString(service.error()));
        return false;
    }
    // An automatic restart keeps the view too: it shows why the server ended.
    if (byUser) {
        m_screen->clear();
    }
    appendConsole(String(u"正在启动..."));
    m_readyTimer.restart(READY_WAIT_MS);
    m_mainWindow->listeners().fireServerStarted();
    setRunningUi(true);
    m_startedByUser = true;
    return true;
}

void ConsoleForm::launcherStop() {
    appendConsole(String(u"正在停止..."));
    m_startedByUser = false;
    webtask::McServerLauncher& launcher = m_mainWindow->launcher();
    launcher.writeLine(String(u"stop"));
    m_mainWindow->listeners().fireServerStopping();
    // The window takes no input while it waits, so no wait is endless. A
    // server still saving is not killed mid-write at once: asked to end, the
    // Java server's shutdown hook saves the world first.
    if (!_waitForEnd(QString(), STOP_WAIT_MS)) {
        appendConsole(u"服务器" + seconds(STOP_WAIT_MS) + u"秒内未停止, 已发送结束信号, 等待其保存地图...");
        launcher.requestEnd();
        if (_waitForEnd(QStringLiteral("正在等待服务器保存地图并退出..."), END_WAIT_MS)) {
            appendConsole(String(u"服务器已在结束信号后停止, 请检查地图是否完整"));
        } else {
            launcher.terminate();
            appendConsole(u"服务器在结束信号后" + seconds(END_WAIT_MS) +
                          u"秒内仍未停止, 已被强制终止, 地图可能已损坏, 请检查");
        }
    }
    m_mainWindow->listeners().fireServerStopped();
}

bool ConsoleForm::_waitForEnd(const QString& text, int ms) {
    webtask::McServerLauncher& launcher = m_mainWindow->launcher();
    m_mainWindow->pending(text, [&launcher, ms] {
        const qk::core::Timer limit(ms);
        while (launcher.isRunning() && !limit.isTimeout()) {
            qk::core::Thread::sleep(std::min(STOP_POLL_MS, std::max(1, limit.remaining())));
        }
    });
    return !launcher.isRunning();
}

void ConsoleForm::setRunningUi(bool running) {
    m_actStart->setEnabled(!running);
    m_actStop->setEnabled(running);
    m_actRestart->setEnabled(running);
    ui->editConsoleInput->setEnabled(running);
    if (running) {
        ui->editConsoleInput->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        ui->editConsoleInput->clear();
    } else {
        ui->editConsoleInput->setAlignment(Qt::AlignCenter);
        ui->editConsoleInput->setText(QString::fromUtf8(IDLE_TEXT));
    }
}

void ConsoleForm::tick() {
    if (m_mainWindow == nullptr) {
        return;
    }
    webtask::McServerLauncher& launcher = m_mainWindow->launcher();
    const bool running = launcher.isRunning();
    if (!running && !m_actStart->isEnabled()) {
        setRunningUi(false);
        appendConsole(String(u"服务器已停止"));
        if (m_startedByUser) {
            m_startedByUser = false;
            // It ended by itself (a crash, a typed or scheduled "stop"): the
            // sessions still open close as after a requested stop, before a
            // restart can let anyone in again.
            m_mainWindow->listeners().fireServerStopped();
            if (_setting(webtask::SettingKeys::RESTART_ON_ERROR)) {
                if (m_autoRestart.onEnd()) {
                    _start(false);
                } else {
                    appendConsole(AutoRestart::giveUpNotice());
                }
            }
        }
        return;
    }
    if (running && m_readyTimer.interval() > 0 && m_readyTimer.isTimeout()) {
        m_mainWindow->sendCommand(String());
        m_readyTimer.restart();
    }
}

void ConsoleForm::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_pumpTimer) {
        QWidget::timerEvent(event);
        return;
    }
    _pumpOutput();
}

void ConsoleForm::_pumpOutput() {
    if (m_mainWindow == nullptr) {
        return;
    }
    webtask::McServerLauncher& launcher = m_mainWindow->launcher();
    // One edit of the view for the whole step: laid out and scrolled once.
    m_screen->begin();
    const ConsolePump::Step step = ConsolePump::run([&launcher] { return launcher.readLine(); },
                                                    [this](const String& line) { _handleLine(line, true); },
                                                    [this](const String& line) { _handleLine(line, false); });
    if (step.flooded) {
        appendConsole(ConsolePump::dropNotice(step.dropped));
    }
    m_screen->end();
}

void ConsoleForm::_handleLine(const String& line, bool shown) {
    if (shown) {
        appendLine(toQString(line));
    }
    ListenerHub& listeners = m_mainWindow->listeners();
    listeners.fireOutputLine(line);
    if (ConsolePump::isReadyLine(line)) {
        appendConsole(String(u"服务器已启动"));
        m_readyTimer.restart(0);
        listeners.fireServerReady();
    }
}

bool ConsoleForm::_setting(const char16_t* key) {
    return m_mainWindow->client().getAppProperties().get(key).toBool();
}

void ConsoleForm::on_btnServerMenu_clicked() {
    m_menu->move(QCursor::pos());
    m_menu->show();
    m_menu->raise();
}

void ConsoleForm::on_editConsoleInput_returnPressed() {
    if (!m_mainWindow->launcher().isRunning()) {
        appendConsole(String(u"服务器未启动"));
        return;
    }
    m_mainWindow->sendCommand(fromQString(ui->editConsoleInput->text()));
    ui->editConsoleInput->clear();
}

void ConsoleForm::_on_actServerStart_triggered() {
    launcherStart();
}

void ConsoleForm::_on_actServerStop_triggered() {
    launcherStop();
}

void ConsoleForm::_on_actServerRestart_triggered() {
    launcherStop();
    launcherStart();
}

void ConsoleForm::_on_actServerDir_triggered() {
    // A local path as a file URL ("file:///" before an absolute Linux path
    // would make four slashes).
    QDesktopServices::openUrl(QUrl::fromLocalFile(toQString(m_mainWindow->client().getPaths().SERVER_DIR)));
}

void ConsoleForm::_on_actSettings_triggered() {
    SettingDialog dialog(m_mainWindow);
    dialog.exec();
}
