#include "ui/LoginDialog.h"

#include "core/Assert.h"
#include "ui/IPageHost.h"
#include "ui_LoginDialog.h"

LoginDialog::LoginDialog(IPageHost* host)
    : FramelessDialog(host != nullptr ? host->hostWindow() : nullptr), ui(new Ui::LoginDialog),
      m_mainWindow(host) {
    QK_ASSERT(m_mainWindow);
    ui->setupUi(this);
    adoptParent(ui->imgBanner);
}

LoginDialog::~LoginDialog() {
    delete ui;
}

void LoginDialog::on_btnClose_clicked() {
    close();
}
