#include "ui/settings/SettingDialog.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

#include "core/Assert.h"
#include "ui/app/IPageHost.h"
#include "ui/common/MessageDialog.h"
#include "ui/common/QtText.h"
#include "ui/logic/settings/SettingValues.h"
#include "ui/players/BlackDialog.h"
#include "ui/settings/ServerFolderGuard.h"
#include "ui/settings/VersionInstallDialog.h"
#include "ui_SettingDialog.h"
#include "webtask/service/Client.h"
#include "webtask/service/McServerInstallService.h"
#include "webtask/util/HostSettings.h"
#include "webtask/util/SettingKeys.h"

SettingDialog::SettingDialog(IPageHost* host)
    : FramelessDialog(host != nullptr ? host->hostWindow() : nullptr), ui(new Ui::SettingDialog),
      m_mainWindow(host) {
    QK_ASSERT(m_mainWindow);
    ui->setupUi(this);
    adoptParent(ui->imgBanner);
    // Heap options typed into the parameters belong in the maximum-heap
    // field; the start service adds its own.
    m_mainWindow->client().cleanJavaParams();
    _show(SettingValues::read(m_mainWindow->client().getAppProperties()));
    on_checkBoxAutoJava_clicked();
    ui->tabMain->setCurrentIndex(0);
}

SettingDialog::~SettingDialog() {
    delete ui;
}

void SettingDialog::_show(const SettingValues& values) {
    ui->lineEditJar->setText(toQString(values.jarPath));
    ui->checkBoxRestartOnError->setChecked(values.restartOnError);
    ui->checkBoxClearLog->setChecked(values.clearLog);
    ui->checkBoxAutoConfirm->setChecked(values.autoConfirm);
    ui->checkBoxShowLastEnter->setChecked(values.showLastEnter);
    ui->checkBoxBanEnabled->setChecked(values.banEnabled);
    ui->lineEditJavaPath->setText(toQString(values.javaPath));
    ui->lineEditJavaParams->setText(toQString(values.javaParams));
    ui->lineEditJavaParamsXmx->setText(toQString(values.javaMaximumMemory));
    ui->checkBoxAutoJava->setChecked(values.isAutoJava());
}

SettingValues SettingDialog::_fields() const {
    SettingValues values;
    values.jarPath = fromQString(ui->lineEditJar->text());
    values.restartOnError = ui->checkBoxRestartOnError->isChecked();
    values.clearLog = ui->checkBoxClearLog->isChecked();
    values.autoConfirm = ui->checkBoxAutoConfirm->isChecked();
    values.showLastEnter = ui->checkBoxShowLastEnter->isChecked();
    values.banEnabled = ui->checkBoxBanEnabled->isChecked();
    values.javaPath = fromQString(ui->lineEditJavaPath->text());
    values.javaParams = fromQString(ui->lineEditJavaParams->text());
    values.javaMaximumMemory = fromQString(ui->lineEditJavaParamsXmx->text());
    return values;
}

void SettingDialog::on_btnOK_clicked() {
    const SettingValues values = _fields();
    const bool autoJava = ui->checkBoxAutoJava->isChecked();
    switch (values.check(autoJava)) {
    case SettingValues::Problem::NO_JAVA_PATH:
        MessageDialog(this).information(QStringLiteral("提示"), QStringLiteral("请指定Java路径！"));
        return;
    case SettingValues::Problem::LOW_MAXIMUM_MEMORY:
        MessageDialog(this).information(QStringLiteral("提示"), QStringLiteral("请填写有效的最大内存！"));
        return;
    case SettingValues::Problem::NONE:
        break;
    }
    const bool stored = values.write(&m_mainWindow->client().getAppProperties(), autoJava);
    m_mainWindow->client().cleanJavaParams();
    if (!stored) {
        // The dialog stays open with what was typed, so the field can be
        // mended and saved again.
        _warnNotStored();
        return;
    }
    accept();
}

void SettingDialog::on_checkBoxAutoJava_clicked() {
    ui->widgetManuJava->setVisible(!ui->checkBoxAutoJava->isChecked());
}

void SettingDialog::on_btnJreSelect_clicked() {
    // The runtime's program is "java" here, not "java.exe".
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("选择JAVA主程序"), QString(),
                                                        QStringLiteral("JAVA主程序(java)"));
    if (!chosen.isEmpty()) {
        ui->lineEditJavaPath->setText(chosen);
    }
}

void SettingDialog::on_btnChangeJar_clicked() {
    VersionInstallDialog dialog(m_mainWindow);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    ui->lineEditJar->setText(toQString(dialog.jarPath()));
    if (!m_mainWindow->client().getAppProperties().set(webtask::SettingKeys::JAR_PATH, dialog.jarPath())) {
        _warnNotStored();
    }
}

void SettingDialog::_warnNotStored() {
    // The settings file keeps a value only when its braces pair up, and
    // only in a writable program folder; closing as if saved would leave the
    // old value in force behind the new text.
    MessageDialog(this).warning(
        QStringLiteral("错误"),
        QStringLiteral("设置未能全部保存！\n设置值中的“{”“}”须成对出现，程序所在文件夹须可写。"));
}

void SettingDialog::on_btnClearData_clicked() {
    if (_changeServerFolder(QStringLiteral("游戏服务正在运行，请先停止再进行重置！"),
                            QStringLiteral("确认要重置服务端数据吗？\r\n（仅保留启动核心）"),
                            [](webtask::McServerInstallService& service) { return service.clearData(); })) {
        m_mainWindow->showNotice(QStringLiteral("服务端数据已重置！"), NOTICE_MS);
    }
}

void SettingDialog::on_btnReInstall_clicked() {
    if (!_changeServerFolder(
            QStringLiteral("游戏服务正在运行，请先停止再进行全新安装！"),
            QStringLiteral("确认要全新安装服务端吗？\r\n（服务端文件夹中所有文件都将被清除）"),
            [](webtask::McServerInstallService& service) {
                return service.uninstallCore() && service.clearData();
            })) {
        return;
    }
    ui->lineEditJar->clear();
    m_mainWindow->client().getAppProperties().set(webtask::SettingKeys::JAR_PATH, qk::core::String());
    m_mainWindow->showNotice(QStringLiteral("全部数据已清除！"), NOTICE_MS);
    on_btnChangeJar_clicked();
}

bool SettingDialog::_changeServerFolder(const QString& runningText, const QString& question,
                                        const std::function<bool(webtask::McServerInstallService&)>& work) {
    ServerFolderGuard guard(this, &m_mainWindow->launcher());
    if (!guard.allows(runningText, QStringLiteral("警告"), question)) {
        return false;
    }
    webtask::McServerInstallService service(&m_mainWindow->client());
    if (!work(service)) {
        MessageDialog(this).warning(QStringLiteral("错误"), toQString(service.error()));
        return false;
    }
    return true;
}

void SettingDialog::on_btnOpenDir_clicked() {
    // A local path made into "file:///" + path would get four slashes here.
    QDesktopServices::openUrl(QUrl::fromLocalFile(toQString(m_mainWindow->client().getPaths().SERVER_DIR)));
}

void SettingDialog::_openResourcePage(const char16_t* path) {
    m_mainWindow->openUrl(QStringLiteral("http://") + toQString(webtask::HostSettings::resourceSiteHost()) +
                          toQString(path));
}

void SettingDialog::on_btnDownloadPlugins_clicked() {
    _openResourcePage(PLUGINS_PATH);
}

void SettingDialog::on_btnDownloadMods_clicked() {
    _openResourcePage(MODS_PATH);
}

void SettingDialog::on_linkBan_clicked() {
    BlackDialog dialog(this, m_mainWindow->client().getPaths());
    dialog.exec();
}

void SettingDialog::on_btnClose_clicked() {
    close();
}

void SettingDialog::on_btnCancel_clicked() {
    close();
}
