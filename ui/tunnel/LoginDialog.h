#pragma once

#include "ui/common/FramelessDialog.h"

class IPageHost;

namespace Ui {
class LoginDialog;
}

// The account login: the main window runs it modally; accepted exactly when
// a login succeeded. It fills in the remembered account, logs in by itself
// when a password is remembered too, and remembers both after a successful
// login, the password protected (RememberedAccount). Built on the stack with
// the main window as host. GUI thread only; the login request holds it.
class LoginDialog : public FramelessDialog {
    Q_OBJECT

public:
    explicit LoginDialog(IPageHost* host);
    ~LoginDialog() override;

private slots:
    void on_btnClose_clicked();
    void on_btnLogin_clicked();
    void on_linkForgotPwd_clicked();
    void on_linkRegister_clicked();

private:
    // The page the login reply named, when it is a web page.
    static void _openReplyPage(const QString& url);

    Ui::LoginDialog* ui;
    IPageHost* m_mainWindow; // not owned
};
