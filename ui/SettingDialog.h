#pragma once

#include "ui/FramelessDialog.h"

class IPageHost;

namespace Ui {
class SettingDialog;
}

// The program settings; everything it changes is stored when it returns.
// Built on the stack with the main window as host. GUI thread only.
class SettingDialog : public FramelessDialog {
    Q_OBJECT

public:
    explicit SettingDialog(IPageHost* host);
    ~SettingDialog() override;

private slots:
    void on_btnClose_clicked();

private:
    Ui::SettingDialog* ui;
    IPageHost* m_mainWindow; // not owned
};
