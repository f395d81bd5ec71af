#include "ui/players/BlackDialog.h"

#include "ui/common/MessageDialog.h"
#include "ui/common/QtText.h"
#include "ui_BlackDialog.h"

BlackDialog::BlackDialog(QWidget* parent, const webtask::Paths& paths)
    : FramelessDialog(parent), ui(new Ui::BlackDialog), m_lists(paths) {
    ui->setupUi(this);
    adoptParent(ui->imgBanner);
    ui->tabMain->setCurrentIndex(0);
    ui->editIps->setPlainText(toQString(m_lists.ips().text()));
    ui->editPlayers->setPlainText(toQString(m_lists.names().text()));
}

BlackDialog::~BlackDialog() {
    delete ui;
}

void BlackDialog::on_btnClose_clicked() {
    close();
}

void BlackDialog::on_btnCancel_clicked() {
    close();
}

void BlackDialog::on_btnOK_clicked() {
    // A failed write is not reported; the dialog closes either way.
    m_lists.ips().saveText(fromQString(ui->editIps->toPlainText()));
    m_lists.names().saveText(fromQString(ui->editPlayers->toPlainText()));
    accept();
}

void BlackDialog::on_linkHelp_clicked() {
    MessageDialog(this).information(QStringLiteral("说明"),
                                    QStringLiteral("当IP或名字被匹配时，该玩家将被封禁\r\n"
                                                   "一行一个，支持通配符规则(*)\r\n"
                                                   "IP举例： 101.1.2.3 或 101.1.*.*\r\n"
                                                   "名字举例：testname 或 test*"));
}
