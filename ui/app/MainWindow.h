#pragma once

#include <QColor>
#include <QMainWindow>

#include "core/Array.h"
#include "core/String.h"
#include "core/Timer.h"
#include "net/URL.h"
#include "ui/app/IPageHost.h"
#include "ui/app/WindowClient.h"
#include "ui/common/WindowMover.h"
#include "ui/logic/app/ListenerHub.h"
#include "webtask/model/Broadcast.h"
#include "webtask/model/User.h"
#include "webtask/service/McServerLauncher.h"
#include "webtask/task/GameForward.h"
#include "webtask/util/Paths.h"

class QAction;
class QMenu;

namespace Ui {
class MainWindow;
}

// The program's only top-level window and the owner of its long-lived
// objects: the context, the game server's process, the tunnel forward and the
// pages' event lists. Its one-second tick drives the program: the first-tick
// work, the user refresh every 120 s, the broadcast line every 60 s, the
// single-instance signal, the login and logout edges, then each page's tick.
// Long work runs through pending on a worker thread while this thread pumps
// events. Everything here runs on the GUI thread except the tasks handed to
// pending, whose widget steps come back through GuiCall.
class MainWindow : public QMainWindow, public IPageHost {
    Q_OBJECT

public:
    static constexpr int TICK_MS = 1000;
    static constexpr int USER_REFRESH_MS = 120000;
    static constexpr int BROADCAST_MS = 60000;

    // paths: where the settings and the home folder lie (a test passes a
    // sandbox).
    explicit MainWindow(QWidget* parent, const webtask::Paths& paths = webtask::paths());
    // Logs the account out; then the forward stops and the game server ends
    // with the members that own them.
    ~MainWindow() override;

    webtask::Client& client() override { return m_client; }
    webtask::McServerLauncher& launcher() override { return m_launcher; }
    webtask::GameForward& gameForward() override { return m_gameForward; }
    ListenerHub& listeners() override { return m_listeners; }
    QWidget* hostWindow() override { return this; }
    QColor themeColor() const override { return m_themeColor; }

    void log(const qk::core::String& text) override;
    void sendCommand(const qk::core::String& command) override;
    void pending(const QString& text, const std::function<void()>& task) override;
    bool executeResult(const QString& text, const std::function<bool()>& task) override;
    // A task that only sleeps while pending shows its text.
    void showNotice(const QString& text, int ms) override;
    bool login() override;
    bool isLoggedIn() override;
    void openUrl(const QString& url) override;
    void openUrl(const qk::net::URL& url);

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A translucent frameless window is repainted whole after a restore.
    void changeEvent(QEvent* event) override;
    // Without a compositing manager the window draws without its shadow
    // margin (ShadowFrame), decided as it shows.
    void showEvent(QShowEvent* event) override;
    // Every close (the close button, the window manager, the desktop's
    // logout) asks first while the game server runs, and on "是" stops it
    // as the console page does before the window goes.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_btnClose_clicked();
    void on_btnMinimize_clicked();
    void on_btnUpgrade_clicked();
    void _on_actLogin_triggered();
    void _on_actSetting_triggered();
    void _on_actUpgrade_triggered();
    void _on_actSite_triggered();
    void _on_actHelp_triggered();
    void _on_actAbout_triggered();
    void on_btnMenu_clicked();
    void on_labelBroadcast_linkActivated(const QString& link);

private:
    friend struct MainWindowTestAccess;

    void _process();
    // Reloads the server's configuration and answers its version demands;
    // false when the configuration could not be had or an update is required.
    // Runs on a pending task or on the GUI thread.
    bool _checkVersion();
    // Runs on a pending task or on the GUI thread.
    void _refreshUser();
    void _refreshAccount();
    void _showBroadcast(bool next);
    void _onLogin();
    void _onLogout();
    // The update check of the upgrade button and menu action, and the
    // upgrade when the user wants it.
    void _upgrade();
    void _buildMenu();
    // "<a href='site root'><font color=theme>text</font></a>".
    QString _siteLink(const QString& text) const;

    Ui::MainWindow* ui;
    bool m_wasMinimized;
    WindowClient m_client;
    webtask::McServerLauncher m_launcher;
    webtask::GameForward m_gameForward;
    ListenerHub m_listeners;
    // True while a tick runs, during construction and from the start of
    // destruction: a tick that arrives inside a nested event loop is dropped.
    bool m_ticking;
    bool m_firstTickDone;
    // The login state the last tick saw.
    bool m_loggedIn;
    qk::core::Timer m_userRefreshTimer;
    qk::core::Timer m_broadcastTimer;
    // Written by the first-tick task while the GUI thread waits for it.
    qk::core::Array<webtask::Broadcast> m_broadcasts;
    // Written by the refresh task while the GUI thread waits for it.
    webtask::User m_user;
    QMenu* m_menu;
    QAction* m_actLogin;
    QColor m_themeColor;
    // The form's sheet with the colour names, before the theme.
    qk::core::String m_styleSheet;
    int m_tickTimer = 0;
    WindowMover m_mover;
    // A close is being asked about or the server being stopped for it:
    // another close meanwhile is refused.
    bool m_closing = false;
};
