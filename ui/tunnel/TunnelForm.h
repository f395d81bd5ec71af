#pragma once

#include <memory>

#include <QWidget>

#include "webtask/model/Forward.h"
#include "webtask/util/IClipboard.h"

class IPageHost;

namespace Ui {
class TunnelForm;
}

// The tunnel tab page: the account's line (its forward on a tunnel server)
// with its public address and the connection's state; it picks or changes
// the line, and every second starts or stops the forward so that it runs
// exactly while the tunnel is switched on, the account is logged in, a line
// exists and the game server listens. Logged out it shows the feature's
// description and a login button. GUI thread only; its web-API calls hold the
// GUI thread until they end or time out.
class TunnelForm : public QWidget {
    Q_OBJECT

public:
    // How long the copy notice stays.
    static constexpr int COPY_NOTICE_MS = 500;

    explicit TunnelForm(QWidget* parent = nullptr);
    ~TunnelForm() override;

    // Once, by the main window, after its form exists; the host outlives the
    // page.
    void init(IPageHost* mainWindow);
    void tick();
    // Reloads the account's line.
    void refreshForward();
    // Both may be rich text from the web API; their links open only when
    // they are web pages.
    void setAccountStatus(const QString& text);
    void setTunnelDesc(const QString& text);

private slots:
    void on_checkBoxActiveTunnel_stateChanged(int state);
    void on_btnLogin_clicked();
    void on_btnChangeForward_clicked();
    void on_btnCopyForwardBindAddr_clicked();

private:
    void _updateTunnel();
    // The line into the page: m_forward and the texts that show it.
    void _showForward(const webtask::Forward& forward, bool exists);
    void _onLogin();
    void _onLogout();
    // The web API's last error message, or the reason given.
    void _warn(const QString& title);
    void _warn(const QString& title, const QString& reason);

    Ui::TunnelForm* ui;
    IPageHost* m_mainWindow = nullptr; // not owned
    // The account's line; ForwardLine::none() when it has none.
    webtask::Forward m_forward;
    std::unique_ptr<webtask::IClipboard> m_clipboard;
};
