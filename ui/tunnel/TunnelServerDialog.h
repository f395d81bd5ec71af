#pragma once

#include "core/Array.h"
#include "net/socket/IpAddress.h"
#include "ui/common/FramelessDialog.h"
#include "webtask/model/TunnelServer.h"
#include "webtask/service/DelayDetector.h"

namespace Ui {
class TunnelServerDialog;
}

// The choice of the tunnel server (the "line") for the account's forward:
// the servers the web API listed, with the connect time to each server and
// to its public name; the fastest is marked and selected. Built on the stack
// by the tunnel page. GUI thread only: the delay check holds it while the
// probe's workers connect.
class TunnelServerDialog : public FramelessDialog {
    Q_OBJECT

public:
    // The delay check has run when this returns. resolver: how host names
    // are looked up (tests give one that needs no DNS).
    TunnelServerDialog(const qk::core::Array<webtask::TunnelServer>& servers, QWidget* parent,
                       webtask::DelayDetector::Resolver resolver = qk::net::IpAddress::resolve);
    ~TunnelServerDialog() override;

    // Selects the row of the server with that id, every other row not (an
    // id no server has selects none).
    void selectServer(long long id);
    // Runs the dialog; true with *out = the server of the selected row when
    // it was accepted with a row selected. Closing, cancelling, and accepting
    // with no row selected give false with *out untouched.
    bool execSelect(webtask::TunnelServer* out);

private slots:
    void on_btnClose_clicked();
    void on_btnCheckDelay_clicked();
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

private:
    void _fillTable();

    Ui::TunnelServerDialog* ui;
    // Row i shows server i.
    qk::core::Array<webtask::TunnelServer> m_tunnelServers;
    webtask::DelayDetector::Resolver m_resolver;
};
