#include "ui/settings/VersionInstallDialog.h"

#include <QFileDialog>
#include <QHeaderView>

#include "core/Assert.h"
#include "ui/app/IPageHost.h"
#include "ui/common/MessageDialog.h"
#include "ui/common/QtText.h"
#include "ui/common/TableCells.h"
#include "ui/logic/settings/JarChoice.h"
#include "ui/logic/settings/PackageIndex.h"
#include "ui/settings/ServerFolderGuard.h"
#include "ui_VersionInstallDialog.h"
#include "webtask/service/Client.h"
#include "webtask/service/McServerInstallService.h"
#include "webtask/util/SettingKeys.h"

using qk::core::Array;
using qk::core::String;

namespace {

constexpr int NAME_COLUMN_WIDTH = 300;
constexpr int DOWNLOADED_COLUMN_WIDTH = 50;

} // namespace

VersionInstallDialog::VersionInstallDialog(IPageHost* host)
    : FramelessDialog(host != nullptr ? host->hostWindow() : nullptr), ui(new Ui::VersionInstallDialog),
      m_mainWindow(host) {
    QK_ASSERT(m_mainWindow);
    ui->setupUi(this);
    adoptParent(ui->imgBanner);

    ui->tabVersion->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui->tabVersion->setColumnCount(3);
    ui->tabVersion->setHorizontalHeaderLabels(
        {QStringLiteral("版本名称"), QStringLiteral("已下载"), QString()});
    ui->tabVersion->setColumnWidth(0, NAME_COLUMN_WIDTH);
    ui->tabVersion->setColumnWidth(1, DOWNLOADED_COLUMN_WIDTH);
    ui->tabVersion->setColumnWidth(2, 0);

    if (m_mainWindow->client().loadResourceServers(&m_versions)) {
        PackageIndex::keepSafe(&m_versions);
    } else {
        MessageDialog(this).warning(QStringLiteral("错误"), QStringLiteral("载入列表失败！"));
    }
    // Filled quietly: the first item would fill the table on its own before
    // the others are in.
    const QSignalBlocker blocker(ui->listType);
    for (const String& category : PackageIndex::categories(m_versions)) {
        ui->listType->addItem(toQString(category));
    }
    ui->listType->addItem(toQString(DOWNLOADED_CATEGORY));
    ui->listType->setCurrentRow(0);
    _fillTable();
    on_tabVersion_itemSelectionChanged();
}

VersionInstallDialog::~VersionInstallDialog() {
    delete ui;
}

void VersionInstallDialog::_fillTable() {
    const QListWidgetItem* current = ui->listType->currentItem();
    if (current == nullptr) {
        return;
    }
    webtask::McServerInstallService service(&m_mainWindow->client());
    Array<String> names;
    if (ui->listType->currentRow() != ui->listType->count() - 1) {
        names = PackageIndex::entriesIn(m_versions, fromQString(current->text()));
    } else {
        service.listDownloaded(&names);
    }
    const Array<PackageIndex::Row> rows =
        PackageIndex::rows(names, [&service](const String& name) { return service.isDownloaded(name); });
    ui->tabVersion->setRowCount(0);
    ui->tabVersion->setRowCount(rows.count());
    for (int i = 0; i < rows.count(); ++i) {
        ui->tabVersion->setItem(i, 0, new QTableWidgetItem(toQString(rows[i].name)));
        ui->tabVersion->setItem(i, 1,
                                new QTableWidgetItem(rows[i].downloaded ? QStringLiteral("√") : QString()));
    }
    ui->tabVersion->setCurrentItem(nullptr);
    // Removing a selected row tells the table's slot, an unselected one does
    // not: the buttons follow the empty selection either way.
    on_tabVersion_itemSelectionChanged();
}

void VersionInstallDialog::on_tabVersion_itemSelectionChanged() {
    String name;
    if (!TableCells::currentText(ui->tabVersion, 0, &name)) {
        ui->btnInstall->hide();
        ui->btnDownload->hide();
        ui->btnDel->hide();
        return;
    }
    const bool downloaded = webtask::McServerInstallService(&m_mainWindow->client()).isDownloaded(name);
    ui->btnInstall->setVisible(downloaded);
    ui->btnDel->setVisible(downloaded);
    ui->btnDownload->setVisible(!downloaded);
}

void VersionInstallDialog::on_btnDownload_clicked() {
    String name;
    if (!TableCells::currentText(ui->tabVersion, 0, &name)) {
        return;
    }
    webtask::McServerInstallService service(&m_mainWindow->client());
    if (!service.download(name)) {
        MessageDialog(this).error(QStringLiteral("错误"), toQString(service.error()));
        return;
    }
    if (MessageDialog(this).question(QStringLiteral("安装"),
                                     QStringLiteral("服务端已下载完成，是否现在安装？"))) {
        on_btnInstall_clicked();
    }
    _fillTable();
}

void VersionInstallDialog::on_btnInstall_clicked() {
    String name;
    if (!TableCells::currentText(ui->tabVersion, 0, &name)) {
        return;
    }
    webtask::McServerInstallService service(&m_mainWindow->client());
    const bool replacing = !service.findJar().isEmpty();
    ServerFolderGuard guard(this, &m_mainWindow->launcher());
    if (!guard.allows(QStringLiteral("游戏服务正在运行，请先停止再进行安装！"),
                      replacing ? QStringLiteral("提示") : QString(),
                      QStringLiteral("确认卸载旧核心并安装新服务端？\r\n(地图、插件以及模组仍保留)"))) {
        return;
    }
    if (!service.uninstallCore() || !service.install(name)) {
        MessageDialog(this).error(QStringLiteral("错误"), toQString(service.error()));
        return;
    }
    MessageDialog(this).complete(QStringLiteral("完成"), QStringLiteral("服务端已成功安装！"));
    m_jarPath = service.findJar();
    accept();
}

void VersionInstallDialog::on_btnDel_clicked() {
    String name;
    if (!TableCells::currentText(ui->tabVersion, 0, &name)) {
        return;
    }
    if (!MessageDialog(this).question(QStringLiteral("删除"),
                                      QStringLiteral("是否删除此安装包？\r\n\r\n") + toQString(name))) {
        return;
    }
    webtask::McServerInstallService(&m_mainWindow->client()).deletePackage(name);
    _fillTable();
}

void VersionInstallDialog::on_btnManu_clicked() {
    webtask::Client& client = m_mainWindow->client();
    const String& serverDir = client.getPaths().SERVER_DIR;
    const String start =
        JarChoice::startFolder(client.getAppProperties().get(webtask::SettingKeys::JAR_PATH), serverDir);
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("选择JAR核心"), toQString(start),
                                                        QStringLiteral("核心文件(*.jar)"));
    if (chosen.isEmpty()) {
        return;
    }
    m_jarPath = JarChoice::settingFor(fromQString(chosen), serverDir);
    accept();
}

void VersionInstallDialog::on_listType_currentRowChanged(int /*row*/) {
    _fillTable();
}

void VersionInstallDialog::on_tabVersion_itemDoubleClicked(QTableWidgetItem* /*item*/) {
    if (!ui->btnDownload->isHidden()) {
        on_btnDownload_clicked();
    }
    if (!ui->btnInstall->isHidden()) {
        on_btnInstall_clicked();
    }
}

void VersionInstallDialog::on_btnClose_clicked() {
    close();
}

void VersionInstallDialog::on_btnCancel_clicked() {
    close();
}
