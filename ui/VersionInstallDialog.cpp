#include "ui/VersionInstallDialog.h"

#include "core/Assert.h"
#include "ui/IPageHost.h"
#include "ui_VersionInstallDialog.h"

VersionInstallDialog::VersionInstallDialog(IPageHost* host)
    : FramelessDialog(host != nullptr ? host->hostWindow() : nullptr), ui(new Ui::VersionInstallDialog),
      m_mainWindow(host) {
    QK_ASSERT(m_mainWindow);
    ui->setupUi(this);
    adoptParent(ui->imgBanner);
}

VersionInstallDialog::~VersionInstallDialog() {
    delete ui;
}

void VersionInstallDialog::on_btnClose_clicked() {
    close();
}
