#include "ui/tunnel/LoginDialog.h"

#include <QTimer>
#include <QUrl>

#include "core/Assert.h"
#include "ui/app/IPageHost.h"
#include "ui/common/LinkPolicy.h"
#include "ui/common/MessageDialog.h"
#include "ui/common/QtText.h"
#include "ui/logic/app/WebLinks.h"
#include "ui_LoginDialog.h"
#include "webtask/service/Client.h"
#include "webtask/util/RememberedAccount.h"

using qk::core::String;

LoginDialog::LoginDialog(IPageHost* host)
    : FramelessDialog(host != nullptr ? host->hostWindow() : nullptr), ui(new Ui::LoginDialog),
      m_mainWindow(host) {
    QK_ASSERT(m_mainWindow);
    ui->setupUi(this);
    adoptParent(ui->imgMainBanner);

    const webtask::RememberedAccount::Account account = m_mainWindow->client().rememberedAccount().load();
    ui->editUser->setText(toQString(account.name));
    ui->editPwd->setText(toQString(account.password));
    if (!ui->editUser->text().isEmpty() && !ui->editPwd->text().isEmpty()) {
        // As soon as the caller's exec loop runs, without a click; not once
        // the dialog has been closed.
        QTimer::singleShot(1, this, [this] {
            if (isVisible()) {
                on_btnLogin_clicked();
            }
        });
    }
}

LoginDialog::~LoginDialog() {
    delete ui;
}

void LoginDialog::on_btnClose_clicked() {
    close();
}

void LoginDialog::on_btnLogin_clicked() {
    const QString name = ui->editUser->text();
    const QString password = ui->editPwd->text();
    if (name.isEmpty() || password.isEmpty()) {
        MessageDialog(this).information(QStringLiteral("提示"), QStringLiteral("请输入正确的帐户和密码。"));
        return;
    }
    webtask::Client& client = m_mainWindow->client();
    webtask::ApiClient& api = client.getApiClient();
    String url;
    const bool ok = api.login(fromQString(name), fromQString(password), &url);
    if (!ok) {
        MessageDialog(this).error(QStringLiteral("登录失败"), toQString(api.errorMessage()));
        _openReplyPage(toQString(url));
        return;
    }
    _openReplyPage(toQString(url));
    const QString message = toQString(api.errorMessage());
    if (!message.isEmpty()) {
        MessageDialog(this).information(QStringLiteral("提示"), message);
    }
    m_mainWindow->client().rememberedAccount().save(fromQString(name), fromQString(password));
    accept();
}

void LoginDialog::_openReplyPage(const QString& url) {
    if (url.isEmpty()) {
        return;
    }
    // Taken as the server encoded it; no tracking keys are added. A page of
    // the web API's choosing opens only when it is a web page.
    LinkPolicy::openWebLink(QUrl::fromEncoded(url.toUtf8()));
}

void LoginDialog::on_linkForgotPwd_clicked() {
    m_mainWindow->openUrl(toQString(WebLinks::sitePage(u"/entry?target=forgot").toString()));
}

void LoginDialog::on_linkRegister_clicked() {
    m_mainWindow->openUrl(toQString(WebLinks::sitePage(u"/entry?target=reg").toString()));
}
