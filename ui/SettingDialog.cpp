#include "ui/SettingDialog.h"

#include "core/Assert.h"
#include "ui/IPageHost.h"
#include "ui_SettingDialog.h"

SettingDialog::SettingDialog(IPageHost* host)
    : FramelessDialog(host != nullptr ? host->hostWindow() : nullptr), ui(new Ui::SettingDialog),
      m_mainWindow(host) {
    QK_ASSERT(m_mainWindow);
    ui->setupUi(this);
    adoptParent(ui->imgBanner);
}

SettingDialog::~SettingDialog() {
    // Frees only the struct of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

// Typed values are dropped here and in on_btnCancel_clicked(), since only OK calls write().
void SettingDialog::on_btnClose_clicked() {
    close();
}
