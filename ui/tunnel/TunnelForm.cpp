#include "ui/tunnel/TunnelForm.h"

#include "core/Array.h"
#include "core/Integer.h"
#include "ui/app/IPageHost.h"
#include "ui/common/LinkPolicy.h"
#include "ui/common/MessageDialog.h"
#include "ui/common/QtText.h"
#include "ui/logic/app/ListenerHub.h"
#include "ui/logic/tunnel/ForwardLine.h"
#include "ui/logic/tunnel/TunnelStep.h"
#include "ui/tunnel/QtClipboard.h"
#include "ui/tunnel/TunnelServerDialog.h"
#include "ui_TunnelForm.h"
#include "util/Properties.h"
#include "webtask/service/Client.h"
#include "webtask/service/McServerLauncher.h"
#include "webtask/task/GameForward.h"
#include "webtask/util/SettingKeys.h"

using qk::core::String;

TunnelForm::TunnelForm(QWidget* parent)
    : QWidget(parent), ui(new Ui::TunnelForm), m_forward(ForwardLine::none()),
      m_clipboard(std::make_unique<QtClipboard>()) {
    ui->setupUi(this);
    // Texts of the web API may carry links: only web pages open.
    for (QLabel* label : {ui->labelAccountStatus, ui->labelTunnelDesc}) {
        label->setOpenExternalLinks(false);
        connect(label, &QLabel::linkActivated, this,
                [](const QString& link) { LinkPolicy::openWebLink(link); });
    }
    ui->widgetTunnel->hide();
    ui->checkBoxActiveTunnel->setEnabled(false);
}

TunnelForm::~TunnelForm() {
    delete ui;
}

void TunnelForm::init(IPageHost* mainWindow) {
    m_mainWindow = mainWindow;
    // Checking the box runs its slot as a click would: the value is written
    // back and the step runs (doing nothing while logged out).
    ui->checkBoxActiveTunnel->setChecked(
        m_mainWindow->client().getAppProperties().get(String(webtask::SettingKeys::TUNNEL_ENABLED)).toBool());
    ListenerHub& hub = m_mainWindow->listeners();
    hub.onLogin.append([this] { _onLogin(); });
    hub.onLogout.append([this] { _onLogout(); });
}

void TunnelForm::_onLogin() {
    ui->widgetTunnel->show();
    ui->checkBoxActiveTunnel->setEnabled(true);
}

void TunnelForm::_onLogout() {
    ui->widgetTunnel->hide();
    ui->checkBoxActiveTunnel->setEnabled(false);
    m_mainWindow->gameForward().stop();
    // The next account must never start this account's line with its key.
    _showForward(ForwardLine::none(), false);
    ui->labelForwardStatus->setText(QStringLiteral("未连接"));
    ui->labelAccountStatus->setText(QStringLiteral("加载中..."));
}

void TunnelForm::tick() {
    _updateTunnel();
}

void TunnelForm::_updateTunnel() {
    webtask::McServerLauncher& launcher = m_mainWindow->launcher();
    webtask::GameForward& forward = m_mainWindow->gameForward();
    TunnelStep::State state;
    state.loggedIn = !m_mainWindow->client().getApiClient().sessionId().isEmpty();
    state.enabled = ui->checkBoxActiveTunnel->isChecked();
    state.forwardRunning = forward.isRunning();
    state.hasLine = ForwardLine::exists(m_forward);
    state.serverRunning = launcher.isRunning();
    state.delay = forward.delay();
    state.status = fromQString(ui->labelForwardStatus->text());
    state.port = [&launcher] { return launcher.getPort(); };
    TunnelStep::Decision decision = TunnelStep::decide(state);
    if (decision.action == TunnelStep::Action::STOP) {
        forward.stop();
    } else if (decision.action == TunnelStep::Action::START) {
        const String port = qk::core::Integer(decision.port).toString();
        m_mainWindow->log(u"本地端口：" + port);
        m_mainWindow->log(u"公网地址：" + fromQString(ui->editForwardBindAddr->text()));
        const bool started =
            forward.start(ForwardLine::tunnelServer(m_forward), m_forward.tunnel_key, decision.port);
        decision.setStatus = true;
        decision.status = String(started ? TunnelStep::STARTED : TunnelStep::START_FAILED);
    }
    if (decision.setStatus) {
        ui->labelForwardStatus->setText(toQString(decision.status));
    }
}

void TunnelForm::refreshForward() {
    webtask::ApiClient& api = m_mainWindow->client().getApiClient();
    qk::core::Array<webtask::Forward> forwards;
    if (!api.enumForwards(&forwards) && !api.enumForwards(&forwards)) {
        return;
    }
    if (forwards.isEmpty()) {
        _showForward(ForwardLine::none(), false);
    } else {
        _showForward(forwards[0], true);
    }
}

void TunnelForm::_showForward(const webtask::Forward& forward, bool exists) {
    m_forward = forward;
    if (exists) {
        ui->labelForwardCaption->setText(toQString(forward.tunnel_caption));
        ui->btnChangeForward->setText(QStringLiteral("[更换]"));
        ui->editForwardBindAddr->setText(toQString(ForwardLine::publicAddress(forward)));
    } else {
        ui->labelForwardCaption->setText(QStringLiteral("未选择线路"));
        ui->btnChangeForward->setText(QStringLiteral("[添加]"));
        ui->editForwardBindAddr->clear();
    }
}

void TunnelForm::setAccountStatus(const QString& text) {
    ui->labelAccountStatus->setText(text);
}

void TunnelForm::setTunnelDesc(const QString& text) {
    ui->labelTunnelDesc->setText(text);
}

void TunnelForm::_warn(const QString& title) {
    _warn(title, toQString(m_mainWindow->client().getApiClient().errorMessage()));
}

void TunnelForm::_warn(const QString& title, const QString& reason) {
    MessageDialog(m_mainWindow->hostWindow()).warning(title, reason);
}

void TunnelForm::on_btnChangeForward_clicked() {
    webtask::ApiClient& api = m_mainWindow->client().getApiClient();
    qk::core::Array<webtask::TunnelServer> servers;
    if (!api.enumTunnelServers(&servers) && !api.enumTunnelServers(&servers)) {
        _warn(QStringLiteral("查询失败"));
        return;
    }
    webtask::TunnelServer chosen;
    {
        TunnelServerDialog dialog(servers, m_mainWindow->hostWindow());
        dialog.selectServer(m_forward.tunnel_server_id);
        if (!dialog.execSelect(&chosen) || chosen.id == m_forward.tunnel_server_id) {
            return;
        }
    }
    if (m_forward.tunnel_server_id >= 0 &&
        !MessageDialog(m_mainWindow->hostWindow())
             .question(
                 QStringLiteral("警告"),
                 QStringLiteral("线路修改后，域名(ip)和端口都将变更，即使再重新改回旧的线路，原有的端口号也将"
                                "重新分配。\r\n确认要变更线路？"))) {
        return;
    }
    m_mainWindow->gameForward().stop();
    if (ForwardLine::exists(m_forward)) {
        if (!api.removeForward(m_forward.id)) {
            // The refresh's own answer would replace the reason.
            const QString reason = toQString(api.errorMessage());
            refreshForward();
            _warn(QStringLiteral("删除旧映射失败"), reason);
            return;
        }
        m_forward = ForwardLine::none();
    }
    if (!api.createForward(chosen.id, &m_forward)) {
        _warn(QStringLiteral("创建新映射失败"));
    }
    // The page shows the line as the web API now has it.
    refreshForward();
}

void TunnelForm::on_checkBoxActiveTunnel_stateChanged(int /*state*/) {
    m_mainWindow->client().getAppProperties().set(
        String(webtask::SettingKeys::TUNNEL_ENABLED),
        String(ui->checkBoxActiveTunnel->isChecked() ? u"true" : u"false"));
    _updateTunnel();
}

void TunnelForm::on_btnLogin_clicked() {
    m_mainWindow->login();
}

void TunnelForm::on_btnCopyForwardBindAddr_clicked() {
    m_clipboard->setText(fromQString(ui->editForwardBindAddr->text()));
    m_mainWindow->showNotice(QStringLiteral("已复制到剪贴板"), COPY_NOTICE_MS);
}
