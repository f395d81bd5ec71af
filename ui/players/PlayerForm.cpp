#include "ui/players/PlayerForm.h"

#include <QCursor>
#include <QMenu>
#include <QTableWidgetItem>

#include "core/Boolean.h"
#include "net/socket/IpAddress.h"
#include "ui/app/IPageHost.h"
#include "ui/common/MessageDialog.h"
#include "ui/common/QtText.h"
#include "ui/common/TableCells.h"
#include "ui/logic/app/ListenerHub.h"
#include "ui/logic/common/ServerCommand.h"
#include "ui/logic/console/ConsoleText.h"
#include "ui/logic/players/BanRules.h"
#include "ui/logic/players/PlayerGreeting.h"
#include "ui/logic/players/PlayerLine.h"
#include "ui/logic/players/PlayerRoster.h"
#include "ui/logic/players/PlayerRow.h"
#include "ui/logic/players/RelayedAddress.h"
#include "ui/players/BlackDialog.h"
#include "ui_PlayerForm.h"
#include "util/Properties.h"
#include "webtask/service/Client.h"
#include "webtask/service/McServerLauncher.h"
#include "webtask/task/GameForward.h"
#include "webtask/util/IpLib.h"
#include "webtask/util/Paths.h"
#include "webtask/util/SettingKeys.h"

using qk::core::String;

PlayerForm::PlayerForm(QWidget* parent) : QWidget(parent), ui(new Ui::PlayerForm), m_menu(new QMenu(this)) {
    ui->setupUi(this);
    const int widths[PlayerRow::COLUMNS] = {140, 50, 120, 150, 80};
    for (int column = 0; column < PlayerRow::COLUMNS; ++column) {
        ui->tabPlayer->setColumnWidth(column, widths[column]);
    }
    ui->tabPlayer->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_actKickName = new QAction(QStringLiteral("踢出"), this);
    m_actBanName = new QAction(QStringLiteral("封禁该名字"), this);
    m_actBanIp = new QAction(QStringLiteral("封禁该IP"), this);
    m_actBanIpAB = new QAction(QStringLiteral("封禁该IP段(AB段)"), this);
    m_actBanEnabled = new QAction(QStringLiteral("启用封禁名单"), this);
    auto* actOpenBanList = new QAction(QStringLiteral("管理封禁列表..."), this);
    connect(m_actKickName, &QAction::triggered, this, &PlayerForm::_on_actKickName_triggered);
    connect(m_actBanName, &QAction::triggered, this, &PlayerForm::_on_actBanName_triggered);
    connect(m_actBanIp, &QAction::triggered, this, &PlayerForm::_on_actBanIp_triggered);
    connect(m_actBanIpAB, &QAction::triggered, this, &PlayerForm::_on_actBanIpAB_triggered);
    connect(actOpenBanList, &QAction::triggered, this, &PlayerForm::_on_actOpenBanList_triggered);
    connect(m_actBanEnabled, &QAction::triggered, this, &PlayerForm::_on_actBanEnabled_triggered);
    m_menu->addAction(m_actKickName);
    m_menu->addSeparator();
    m_menu->addAction(m_actBanName);
    m_menu->addAction(m_actBanIp);
    m_menu->addAction(m_actBanIpAB);
    m_menu->addSeparator();
    m_menu->addAction(m_actBanEnabled);
    m_menu->addAction(actOpenBanList);
}

PlayerForm::~PlayerForm() {
    if (m_roster) {
        m_roster->closeSessions();
    }
    delete ui;
}

void PlayerForm::init(IPageHost* mainWindow) {
    m_mainWindow = mainWindow;
    const webtask::Paths& paths = mainWindow->client().getPaths();
    m_roster = std::make_unique<PlayerRoster>(paths.PLAYERS_DIR);
    m_ipLib = std::make_unique<webtask::IpLib>(webtask::Paths::join(paths.APP_DIR, u"iplib.txt"));
    m_bans = std::make_unique<BanRules>(paths);
    ListenerHub& listeners = mainWindow->listeners();
    listeners.onOutputLine.append([this](const String& line) { parseOutputLine(line); });
    listeners.onServerStopped.append([this] { _onServerStopped(); });
    qk::core::Array<String> skipped;
    m_roster->load(&skipped);
    for (const String& file : skipped) {
        mainWindow->log(ConsoleText::skippedRecord(file));
    }
    refreshTable();
}

void PlayerForm::tick() {}

void PlayerForm::parseOutputLine(const String& line) {
    const PlayerLine parsed = PlayerLine::parse(line);
    if (parsed.kind == PlayerLine::Kind::JOIN) {
        onPlayerJoin(parsed.name, parsed.address);
    } else if (parsed.kind == PlayerLine::Kind::LEAVE) {
        onPlayerLeave(parsed.name);
    }
}

void PlayerForm::onPlayerJoin(const String& name, const String& address) {
    String ipText = PlayerLine::hostOf(address);
    if (RelayedAddress::isLoopback(address)) {
        // The tunnel connects from this machine; its connection with this
        // local end knows the player's own address.
        qk::core::Array<webtask::ForwardConnection> connections;
        m_mainWindow->gameForward().connections(connections);
        ipText = RelayedAddress::peerIp(address, ipText, connections);
    }
    m_mainWindow->log(u"玩家进入: " + name + u", IP: " + ipText + u", 位置: " +
                      PlayerRow::locationOf(ipText, *m_ipLib));
    if (!PlayerLine::isPlausibleName(name)) {
        return;
    }
    const PlayerRoster::Arrival arrival = m_roster->arrive(name, ipText);
    _tell(name, PlayerGreeting::welcome(name));
    if (!arrival.isNew && _setting(webtask::SettingKeys::SHOW_LAST_ENTER)) {
        const qk::core::Strings lines = PlayerGreeting::lastSession(arrival.before, *m_ipLib);
        for (int i = 0; i < lines.count(); ++i) {
            _tell(name, lines[i]);
        }
    }
    m_roster->admit(arrival.index, ipText);
    refreshTable();
    enforceBan(name, ipText);
}

void PlayerForm::onPlayerLeave(const String& name) {
    m_mainWindow->log(u"玩家退出: " + name);
    if (PlayerLine::isPlausibleName(name) && m_roster->leave(name)) {
        refreshTable();
    }
}

void PlayerForm::_onServerStopped() {
    m_roster->closeSessions();
    refreshTable();
}

void PlayerForm::refreshTable() {
    m_roster->sortOnlineFirst();
    const qk::core::Array<webtask::Player>& players = m_roster->players();
    ui->tabPlayer->setRowCount(players.count());
    for (int row = 0; row < players.count(); ++row) {
        const PlayerRow texts = PlayerRow::of(players[row], *m_ipLib);
        for (int column = 0; column < PlayerRow::COLUMNS; ++column) {
            auto* item = new QTableWidgetItem(toQString(texts.column(column)));
            if (column == PlayerRow::COLUMNS - 1) {
                item->setToolTip(toQString(texts.playTimeTip));
            }
            ui->tabPlayer->setItem(row, column, item);
        }
    }
}

String PlayerForm::selectedName() const {
    String name;
    TableCells::currentText(ui->tabPlayer, 0, &name);
    return name;
}

String PlayerForm::selectedIp() const {
    String ip;
    TableCells::currentText(ui->tabPlayer, 2, &ip);
    return ip;
}

bool PlayerForm::enforceBan(const String& name, const String& ipText) {
    if (!_setting(webtask::SettingKeys::BAN_ENABLED)) {
        return false;
    }
    const String reason = m_bans->kickReason(name, ipText);
    if (reason.isEmpty()) {
        return false;
    }
    m_mainWindow->log(reason);
    _send(ServerCommand::kick(name));
    return true;
}

void PlayerForm::_tell(const String& name, const String& message) {
    _send(ServerCommand::tell(name, message));
}

void PlayerForm::_send(const String& command) {
    if (!command.isEmpty()) {
        m_mainWindow->launcher().writeLine(command);
    }
}

bool PlayerForm::_setting(const char16_t* key) const {
    return m_mainWindow->client().getAppProperties().get(key).toBool();
}

void PlayerForm::on_tabPlayer_customContextMenuRequested(const QPoint& pos) {
    Q_UNUSED(pos);
    const String name = selectedName();
    m_actKickName->setVisible(!name.isEmpty());
    m_actKickName->setText(QStringLiteral("踢出: ") + toQString(name));
    m_actBanName->setVisible(!name.isEmpty());
    m_actBanName->setText(QStringLiteral("封禁: ") + toQString(name));
    const String ip = selectedIp();
    m_actBanIp->setVisible(!ip.isEmpty());
    m_actBanIp->setText(QStringLiteral("封禁: ") + toQString(ip));
    // A range is a thing of dotted addresses; an IPv6 or local address is
    // banned only as it stands.
    m_actBanIpAB->setVisible(qk::net::IpAddress::isValid(ip));
    m_actBanIpAB->setText(QStringLiteral("封禁: ") + toQString(BanList::ipRange(ip)));
    const bool enabled = _setting(webtask::SettingKeys::BAN_ENABLED);
    m_actBanEnabled->setText(enabled ? QStringLiteral("停用封禁功能") : QStringLiteral("启用封禁功能"));
    m_actBanName->setEnabled(enabled);
    m_actBanIp->setEnabled(enabled);
    m_actBanIpAB->setEnabled(enabled);
    m_menu->exec(QCursor::pos());
}

void PlayerForm::_on_actKickName_triggered() {
    const String name = selectedName().toLower();
    if (name.isEmpty()) {
        return;
    }
    if (!MessageDialog(m_mainWindow->hostWindow())
             .question(QStringLiteral("踢出"),
                       QStringLiteral("确认踢出 ") + toQString(name) + QStringLiteral(" ？"))) {
        return;
    }
    _send(ServerCommand::kick(name));
}

void PlayerForm::_on_actBanName_triggered() {
    const String value = selectedName().toLower();
    _ban(value, QStringLiteral("封禁"),
         QStringLiteral("确认将名字 ") + toQString(value) + QStringLiteral(" 加入封禁列表中？"), false);
}

void PlayerForm::_on_actBanIp_triggered() {
    const String value = selectedIp().toLower();
    _ban(value, QStringLiteral("封禁"),
         QStringLiteral("确认将IP ") + toQString(value) + QStringLiteral(" 加入封禁列表中？"), true);
}

void PlayerForm::_on_actBanIpAB_triggered() {
    const String ip = selectedIp();
    if (!qk::net::IpAddress::isValid(ip)) {
        return;
    }
    const String value = BanList::ipRange(ip).toLower();
    _ban(value, QStringLiteral("询问"),
         QStringLiteral("确认将IP段 ") + toQString(value) + QStringLiteral(" 加入封禁列表中？"), true);
}

void PlayerForm::_ban(const String& value, const QString& title, const QString& question, bool ipList) {
    if (value.isEmpty() || !MessageDialog(m_mainWindow->hostWindow()).question(title, question)) {
        return;
    }
    // Already listed, added or not written: the notice shows either way.
    (ipList ? m_bans->ips() : m_bans->names()).add(value);
    m_mainWindow->showNotice(toQString(value) + QStringLiteral(" 已被封禁"), NOTICE_MS);
}

void PlayerForm::_on_actBanEnabled_triggered() {
    const bool old = _setting(webtask::SettingKeys::BAN_ENABLED);
    m_mainWindow->client().getAppProperties().set(webtask::SettingKeys::BAN_ENABLED,
                                                  qk::core::Boolean(!old).toString());
    m_mainWindow->showNotice(
        QStringLiteral("封禁功能已") + (old ? QStringLiteral("停用") : QStringLiteral("启用")), NOTICE_MS);
}

void PlayerForm::_on_actOpenBanList_triggered() {
    BlackDialog dialog(m_mainWindow->hostWindow(), m_mainWindow->client().getPaths());
    dialog.exec();
}
