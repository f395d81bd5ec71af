#pragma once

#include "ui/FramelessDialog.h"

class IPageHost;

namespace Ui {
class LoginDialog;
}

// The account login: the main window runs it modally; accepted exactly when a login succeeded.
// Built on the stack with the main window as host. GUI thread only.
class LoginDialog : public FramelessDialog {
    Q_OBJECT

public:
    explicit LoginDialog(IPageHost* host);
    ~LoginDialog() override;

private slots:
    void on_btnClose_clicked();

private:
    Ui::LoginDialog* ui;
    IPageHost* m_mainWindow; // not owned
};
