#include "ui/app/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QUrl>

#include "core/lang/Thread.h"
#include "ui/app/BroadcastLine.h"
#include "ui/app/GuiCall.h"
#include "ui/app/TaskPump.h"
#include "ui/common/Compositing.h"
#include "ui/common/LinkPolicy.h"
#include "ui/common/MessageDialog.h"
#include "ui/common/PendingDialog.h"
#include "ui/common/QtText.h"
#include "ui/common/ShadowFrame.h"
#include "ui/common/Theme.h"
#include "ui/console/ConsoleForm.h"
#include "ui/logic/app/SingleInstance.h"
#include "ui/logic/app/WebLinks.h"
#include "ui/players/PlayerForm.h"
#include "ui/schedules/ScheduleForm.h"
#include "ui/settings/SettingDialog.h"
#include "ui/settings/VersionInstallDialog.h"
#include "ui/tunnel/LoginDialog.h"
#include "ui/tunnel/TunnelForm.h"
#include "ui_MainWindow.h"
#include "webtask/util/SettingKeys.h"
#include "webtask/util/Version.h"

using qk::core::String;

namespace {

// The publish page of the form is never shown.
constexpr int PUBLISH_TAB = 4;

QString programCaption() {
    return QStringLiteral("Quorvik ") + toQString(webtask::Version::current());
}

} // namespace

MainWindow::MainWindow(QWidget* parent, const webtask::Paths& paths)
    : QMainWindow(parent), ui(new Ui::MainWindow), m_wasMinimized(false), m_client(this, paths),
      m_launcher(String()), m_ticking(true), m_firstTickDone(false), m_loggedIn(false),
      m_userRefreshTimer(USER_REFRESH_MS), m_broadcastTimer(BROADCAST_MS), m_menu(new QMenu(this)),
      m_actLogin(nullptr) {
    m_user.id = -1;
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground, true);
    m_styleSheet = fromQString(styleSheet());
    ui->btnUpgrade->setText(programCaption());
    _buildMenu();

    m_tickTimer = startTimer(TICK_MS);
    m_ticking = false;
    // The first tick refreshes the user at once.
    m_userRefreshTimer.elapse(m_userRefreshTimer.remaining());

    m_themeColor = Theme::color();
    setStyleSheet(Theme::apply(toQString(m_styleSheet), m_themeColor));

    ui->tabMain->removeTab(PUBLISH_TAB);
    ui->tabMain->setCurrentIndex(0);

    // The players and tunnel pages register their listeners here, in this
    // order, so each list's order is fixed.
    ui->tabConsole->init(this);
    ui->tabPlayer->init(this);
    ui->tabTunnel->init(this);
    ui->tabSchedule->init(this);
}

MainWindow::~MainWindow() {
    m_client.getApiClient().logout();
    m_ticking = true;
    delete ui;
    ui = nullptr;
}

void MainWindow::_buildMenu() {
    struct Entry {
        const char16_t* text;
        void (MainWindow::*slot)();
        bool separatorBefore;
    };
    const Entry entries[] = {
        {u"登录", &MainWindow::_on_actLogin_triggered, false},
        {u"设置", &MainWindow::_on_actSetting_triggered, true},
        {u"检测版本更新", &MainWindow::_on_actUpgrade_triggered, false},
        {u"访问官网", &MainWindow::_on_actSite_triggered, true},
        {u"使用教程", &MainWindow::_on_actHelp_triggered, false},
        {u"关于", &MainWindow::_on_actAbout_triggered, false},
    };
    for (const Entry& entry : entries) {
        auto* action = new QAction(QString::fromUtf16(entry.text), this);
        connect(action, &QAction::triggered, this, entry.slot);
        if (entry.separatorBefore) {
            m_menu->addSeparator();
        }
        m_menu->addAction(action);
        if (m_actLogin == nullptr) {
            m_actLogin = action;
        }
    }
}

void MainWindow::log(const String& text) {
    ui->tabConsole->appendConsole(text);
}

void MainWindow::sendCommand(const String& command) {
    m_launcher.writeLine(command);
    m_listeners.fireCommand(command);
}

void MainWindow::pending(const QString& text, const std::function<void()>& task) {
    PendingDialog dialog(this);
    if (!text.isEmpty()) {
        dialog.showText(text);
    }
    // No tick work runs while the task runs, wherever pending was called
    // from (a slot as well as the tick): a tick inside the wait would start
    // forwards or schedules beside the work the task is doing.
    const bool ticking = m_ticking;
    m_ticking = true;
    TaskPump::run(task);
    m_ticking = ticking;
}

bool MainWindow::executeResult(const QString& text, const std::function<bool()>& task) {
    bool result = false;
    pending(text, [&result, &task] { result = task(); });
    return result;
}

void MainWindow::showNotice(const QString& text, int ms) {
    pending(text, [ms] { qk::core::Thread::sleep(ms); });
}

bool MainWindow::isLoggedIn() {
    return !m_client.getApiClient().sessionId().isEmpty();
}

bool MainWindow::login() {
    if (isLoggedIn()) {
        return false;
    }
    LoginDialog dialog(this);
    return dialog.exec() == QDialog::Accepted;
}

void MainWindow::openUrl(const QString& url) {
    openUrl(qk::net::URL(fromQString(url)));
}

void MainWindow::openUrl(const qk::net::URL& url) {
    const String tracked = WebLinks::withTracking(url, m_client.getApiClient().sign());
    const qk::core::Binary bytes = tracked.toBinary();
    const QUrl target =
        QUrl::fromEncoded(QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.length()));
    // Links come from the web API too (broadcasts, the login reply): only
    // web pages are handed to the desktop.
    LinkPolicy::openWebLink(target);
}

void MainWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_tickTimer) {
        QMainWindow::timerEvent(event);
        return;
    }
    // A tick that arrives inside a nested event loop (pending, a modal
    // dialog) is dropped, not queued.
    if (m_ticking) {
        return;
    }
    m_ticking = true;
    _process();
    ui->tabConsole->tick();
    ui->tabPlayer->tick();
    ui->tabTunnel->tick();
    ui->tabSchedule->tick();
    m_ticking = false;
}

void MainWindow::_process() {
    if (!m_firstTickDone) {
        m_firstTickDone = true;
        pending(QString(), [this] {
            _checkVersion();
            m_client.getApiClient().loadBroadcasts(&m_broadcasts);
        });
        _showBroadcast(false);
        if (m_client.getAppProperties().get(webtask::SettingKeys::JAR_PATH).isEmpty()) {
            VersionInstallDialog dialog(this);
            if (dialog.exec() == QDialog::Accepted) {
                m_client.getAppProperties().set(webtask::SettingKeys::JAR_PATH, dialog.jarPath());
            }
        }
        if (m_client.rememberedAccount().isComplete()) {
            login();
        }
    }
    if (m_userRefreshTimer.isTimeout()) {
        m_userRefreshTimer.restart();
        pending(QString(), [this] { _refreshUser(); });
    }
    if (SingleInstance::isSignalled(m_client.getPaths())) {
        SingleInstance::clearSignal(m_client.getPaths());
        QApplication::alert(this, 0);
        showNormal();
        raise();
    }
    if (m_broadcastTimer.isTimeout()) {
        m_broadcastTimer.restart();
        _showBroadcast(true);
    }
    // The session may change by any means (the login dialog, the logout
    // action, the web-API client dropping an expired session): the edge is
    // seen here at most once a second.
    const bool loggedIn = isLoggedIn();
    if (loggedIn && !m_loggedIn) {
        m_loggedIn = true;
        _onLogin();
    } else if (!loggedIn && m_loggedIn) {
        m_loggedIn = false;
        _onLogout();
    }
}

bool MainWindow::_checkVersion() {
    if (!m_client.loadConfig() && !m_client.loadConfig()) {
        return false;
    }
    const QString description =
        toQString(m_client.getConfig().get(String(webtask::SettingKeys::TUNNEL_DESC)));
    if (!description.isEmpty()) {
        GuiCall::run([this, &description] { ui->tabTunnel->setTunnelDesc(description); });
    }
    if (m_client.isBelowMinVersion()) {
        bool upgrade = false;
        GuiCall::run([this, &upgrade] {
            upgrade = MessageDialog(this).question(
                QStringLiteral("版本更新"),
                QStringLiteral("有必要资源更新，需要更新后才能正常使用。\r\n\r\n是否立即更新？"));
        });
        if (upgrade) {
            m_client.launchUpgrade();
            GuiCall::run([this] { close(); });
        }
        return false;
    }
    if (m_client.hasNewVersion()) {
        GuiCall::run([this] { ui->btnUpgrade->setText(programCaption() + QStringLiteral(" 有新版本")); });
    }
    return true;
}

void MainWindow::_refreshUser() {
    webtask::ApiClient& api = m_client.getApiClient();
    if (!api.queryCurrentUser(&m_user) && !api.queryCurrentUser(&m_user)) {
        return;
    }
    const QString status = toQString(m_user.status);
    GuiCall::run([this, &status] { ui->tabTunnel->setAccountStatus(status); });
}

void MainWindow::_refreshAccount() {
    if (!isLoggedIn()) {
        return;
    }
    _refreshUser();
    ui->tabTunnel->refreshForward();
}

void MainWindow::_onLogin() {
    _checkVersion();
    _refreshAccount();
    m_actLogin->setText(QStringLiteral("注销"));
    ui->labelAccountName->setText(toQString(m_user.name));
    m_listeners.fireLogin();
}

void MainWindow::_onLogout() {
    m_gameForward.stop();
    m_actLogin->setText(QStringLiteral("登录"));
    ui->labelAccountName->clear();
    m_listeners.fireLogout();
}

void MainWindow::_showBroadcast(bool next) {
    if (m_broadcasts.isEmpty()) {
        return;
    }
    if (next) {
        BroadcastLine::rotate(m_broadcasts);
    }
    ui->labelBroadcast->setText(BroadcastLine::html(m_broadcasts[0], m_themeColor.name()));
}

void MainWindow::_upgrade() {
    bool available = false;
    String error;
    if (!m_client.checkUpgrade(&available, &error)) {
        MessageDialog(this).information(QStringLiteral("升级"),
                                        QStringLiteral("检测版本失败。\r\n") + toQString(error));
        return;
    }
    if (!available) {
        MessageDialog(this).information(QStringLiteral("升级"),
                                        QStringLiteral("当前版本已经是最新。<br>资源下载请访问：") +
                                            _siteLink(QStringLiteral("《我的世界Quorvik》官方网站")) +
                                            QStringLiteral("<br>"),
                                        Qt::RichText);
        return;
    }
    if (!MessageDialog(this).question(QStringLiteral("升级"),
                                      QStringLiteral("检测到版本更新，是否现在更新？"))) {
        return;
    }
    if (m_launcher.isRunning()) {
        ui->tabConsole->launcherStop();
    }
    m_client.launchUpgrade();
    close();
}

QString MainWindow::_siteLink(const QString& text) const {
    return QStringLiteral("<a href='") + toQString(WebLinks::siteRoot()).toHtmlEscaped() +
           QStringLiteral("'><font color=") + m_themeColor.name() + QLatin1Char('>') + text +
           QStringLiteral("</font></a>");
}

void MainWindow::on_btnClose_clicked() {
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_closing) {
        event->ignore();
        return;
    }
    if (m_launcher.isRunning()) {
        m_closing = true;
        const bool quit = MessageDialog(this).question(
            QStringLiteral("退出"),
            QStringLiteral(
                "服务器正在运行，建议先停止服务器后再退出。\r\n是否强制退出（可能损坏地图数据）？"));
        // The server is never killed mid-write by a close: it stops, saving
        // its world, while the window waits.
        if (quit && m_launcher.isRunning()) {
            ui->tabConsole->launcherStop();
        }
        m_closing = false;
        if (!quit) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::on_btnMinimize_clicked() {
    showMinimized();
    m_wasMinimized = true;
}

void MainWindow::on_btnUpgrade_clicked() {
    _upgrade();
}

void MainWindow::_on_actLogin_triggered() {
    if (!isLoggedIn()) {
        login();
        return;
    }
    if (!MessageDialog(this).question(QStringLiteral("注销"), QStringLiteral("确认要退出当前账户吗？"))) {
        return;
    }
    m_client.getApiClient().logout();
    m_client.rememberedAccount().forgetPassword();
}

void MainWindow::_on_actSetting_triggered() {
    SettingDialog dialog(this);
    dialog.exec();
}

void MainWindow::_on_actUpgrade_triggered() {
    _upgrade();
}

void MainWindow::_on_actSite_triggered() {
    openUrl(WebLinks::sitePage(u"/entry?target=home"));
}

void MainWindow::_on_actHelp_triggered() {
    openUrl(WebLinks::sitePage(u"/entry?target=help"));
}

void MainWindow::_on_actAbout_triggered() {
    MessageDialog(this).information(QStringLiteral("关于本软件"),
                                    _siteLink(QStringLiteral("我的世界Quorvik")) +
                                        QStringLiteral("<br>版本 v") + toQString(webtask::Version::current()),
                                    Qt::RichText);
}

void MainWindow::on_btnMenu_clicked() {
    m_menu->move(QCursor::pos());
    m_menu->show();
    m_menu->raise();
}

void MainWindow::on_labelBroadcast_linkActivated(const QString& link) {
    if (link.isEmpty()) {
        return;
    }
    openUrl(link);
    // The next tick shows the next broadcast.
    m_broadcastTimer.elapse(m_broadcastTimer.remaining());
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QWidget* banner = ui->imgBanner;
    // Left of the menu button: the three buttons take their own presses.
    const bool inStrip = at.y() < banner->y() + banner->height() && at.x() < ui->btnMenu->x() + banner->x();
    if (!m_mover.pressEvent(this, event, inStrip)) {
        QMainWindow::mousePressEvent(event);
    }
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!m_mover.moveEvent(this, event)) {
        QMainWindow::mouseMoveEvent(event);
    }
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
    m_mover.releaseEvent();
    QMainWindow::mouseReleaseEvent(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    ShadowFrame::apply(this, Compositing::isActive());
    QMainWindow::showEvent(event);
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        if (isMinimized()) {
            m_wasMinimized = true;
        } else if (m_wasMinimized) {
            repaint();
            m_wasMinimized = false;
        }
    }
    QMainWindow::changeEvent(event);
}
