#include "ui/common/InputDialog.h"

#include "ui_InputDialog.h"

InputDialog::InputDialog(QWidget* parent) : FramelessDialog(parent), ui(new Ui::InputDialog) {
    ui->setupUi(this);
    adoptParent(ui->imgBanner);
}

InputDialog::~InputDialog() {
    delete ui;
}

bool InputDialog::getText(const QString& title, const QString& label, QString* text) {
    ui->labelCaption->setText(title);
    ui->labelText->setText(label);
    ui->editInput->setText(text != nullptr ? *text : QString());
    ui->editInput->setFocus();
    if (exec() != QDialog::Accepted) {
        return false;
    }
    if (text != nullptr) {
        *text = ui->editInput->text();
    }
    return true;
}

void InputDialog::on_btnOk_clicked() {
    accept();
}

void InputDialog::on_btnCancel_clicked() {
    close();
}

void InputDialog::on_btnClose_clicked() {
    close();
}
