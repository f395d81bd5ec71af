#pragma once

#include <memory>

#include <QWidget>

#include "core/String.h"

class BanRules;
class IPageHost;
class PlayerRoster;
class QAction;
class QMenu;
class QPoint;

namespace Ui {
class PlayerForm;
}

namespace webtask {
class IpLib;
}

// The players tab page: follows the server's console (through the event
// hub) for joins and leaves, keeps one record per player, greets joining
// players, finds the real address of those who come through the tunnel and
// their location, enforces the ban lists on every join, and lists everyone
// ever seen, online players first, with a menu to kick and ban. Commands go
// straight to the launcher (no command listener fires for them). GUI thread
// only.
class PlayerForm : public QWidget {
    Q_OBJECT

public:
    // How long the notices of a ban and of the ban switch stay.
    static constexpr int NOTICE_MS = 1000;

    explicit PlayerForm(QWidget* parent = nullptr);
    // Sessions still open end now, without credit.
    ~PlayerForm() override;

    // Once: keeps the main window (not owned), registers the output-line
    // and server-stopped listeners, loads the players and shows them.
    void init(IPageHost* mainWindow);
    void tick();

    // The output-line listener.
    void parseOutputLine(const qk::core::String& line);
    void onPlayerJoin(const qk::core::String& name, const qk::core::String& address);
    void onPlayerLeave(const qk::core::String& name);
    // Online players first, then every row rebuilt.
    void refreshTable();
    // Column 0 / column 2 of the current row; empty without one.
    qk::core::String selectedName() const;
    qk::core::String selectedIp() const;
    // Kicks a joining player whom a ban rule matches while banning is on;
    // true when it did.
    bool enforceBan(const qk::core::String& name, const qk::core::String& ipText);

private slots:
    void _on_actKickName_triggered();
    void _on_actBanName_triggered();
    void _on_actBanIp_triggered();
    void _on_actBanIpAB_triggered();
    void _on_actOpenBanList_triggered();
    void _on_actBanEnabled_triggered();
    void on_tabPlayer_customContextMenuRequested(const QPoint& pos);

private:
    void _onServerStopped();
    void _tell(const qk::core::String& name, const qk::core::String& message);
    // A command that ServerCommand built; its empty text sends nothing.
    void _send(const qk::core::String& command);
    bool _setting(const char16_t* key) const;
    // Asks, adds the lower-cased value to the list and shows the notice.
    void _ban(const qk::core::String& value, const QString& title, const QString& question, bool ipList);

    Ui::PlayerForm* ui;
    IPageHost* m_mainWindow = nullptr; // not owned
    // Made by init, from the host's paths.
    std::unique_ptr<PlayerRoster> m_roster;
    std::unique_ptr<webtask::IpLib> m_ipLib;
    std::unique_ptr<BanRules> m_bans;
    QMenu* m_menu;
    QAction* m_actKickName;
    QAction* m_actBanName;
    QAction* m_actBanIp;
    QAction* m_actBanIpAB;
    QAction* m_actBanEnabled;
};
