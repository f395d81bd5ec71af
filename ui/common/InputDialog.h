#pragma once

#include "ui/common/FramelessDialog.h"

namespace Ui {
class InputDialog;
}

// A single-line text question in the program's dialog look: caption, label,
// an input of at most 32 characters, OK and Cancel. GUI thread only.
class InputDialog : public FramelessDialog {
    Q_OBJECT

public:
    explicit InputDialog(QWidget* parent);
    ~InputDialog() override;

    // Runs the dialog modally with text as the starting input; true, and the
    // input in *text, when it was accepted.
    bool getText(const QString& title, const QString& label, QString* text);

private slots:
    void on_btnOk_clicked();
    void on_btnCancel_clicked();
    void on_btnClose_clicked();

private:
    Ui::InputDialog* ui;
};
