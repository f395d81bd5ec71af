#pragma once

#include "ui/common/FramelessDialog.h"
#include "ui/logic/players/BanRules.h"
#include "webtask/util/Paths.h"

namespace Ui {
class BlackDialog;
}

// The ban-list dialog: the address rules and the name rules in two editors,
// saved lower-cased to their files only when "保存" is pressed. Opened from
// the players page and the settings dialog, built on the stack and run with
// exec(). GUI thread only.
class BlackDialog : public FramelessDialog {
    Q_OBJECT

public:
    // paths: where the lists lie (the program's own unless a test says).
    explicit BlackDialog(QWidget* parent, const webtask::Paths& paths = webtask::paths());
    ~BlackDialog() override;

private slots:
    void on_btnClose_clicked();
    void on_btnCancel_clicked();
    void on_btnOK_clicked();
    void on_linkHelp_clicked();

private:
    Ui::BlackDialog* ui;
    BanRules m_lists;
};
