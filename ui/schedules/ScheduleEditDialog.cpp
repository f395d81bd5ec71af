#include "ui/schedules/ScheduleEditDialog.h"

#include "ui/common/MessageDialog.h"
#include "ui/common/QtText.h"
#include "ui/logic/schedules/ScheduleInput.h"
#include "ui_ScheduleEditDialog.h"

using qk::core::String;

ScheduleEditDialog::ScheduleEditDialog(QWidget* parent)
    : FramelessDialog(parent), ui(new Ui::ScheduleEditDialog) {
    ui->setupUi(this);
    adoptParent(ui->imgBanner);
}

ScheduleEditDialog::~ScheduleEditDialog() {
    delete ui;
}

bool ScheduleEditDialog::execAdd(const String& name) {
    ui->lineEditCaption->setEnabled(true);
    ui->lineEditCaption->setText(toQString(name));
    ui->plainTextEditCmd->clear();
    ui->lineEditMinute->clear();
    ui->checkBoxEnabled->setChecked(true);
    ui->btnOK->setText(QStringLiteral("添加"));
    return _exec();
}

bool ScheduleEditDialog::execEdit(const String& name, const String& cmd, bool enabled, int cycleSeconds) {
    ui->lineEditCaption->setEnabled(false);
    ui->lineEditCaption->setText(toQString(name));
    ui->plainTextEditCmd->setPlainText(toQString(cmd));
    ui->lineEditMinute->setText(toQString(ScheduleInput::minutesText(cycleSeconds)));
    ui->checkBoxEnabled->setChecked(enabled);
    ui->btnOK->setText(QStringLiteral("保存"));
    return _exec();
}

bool ScheduleEditDialog::_exec() {
    if (exec() == QDialog::Accepted) {
        return true;
    }
    ui->lineEditCaption->clear();
    ui->plainTextEditCmd->clear();
    ui->lineEditMinute->clear();
    ui->checkBoxEnabled->setChecked(false);
    return false;
}

String ScheduleEditDialog::name() const {
    return fromQString(ui->lineEditCaption->text());
}

bool ScheduleEditDialog::isEnabled() const {
    return ui->checkBoxEnabled->isChecked();
}

String ScheduleEditDialog::commandText() const {
    return ScheduleInput::commandText(fromQString(ui->plainTextEditCmd->toPlainText()));
}

int ScheduleEditDialog::cycleSeconds() const {
    return ScheduleInput::cycleSeconds(fromQString(ui->lineEditMinute->text()));
}

void ScheduleEditDialog::on_btnClose_clicked() {
    close();
}

void ScheduleEditDialog::on_btnCancel_clicked() {
    close();
}

void ScheduleEditDialog::on_btnOK_clicked() {
    if (!ScheduleInput::isPeriod(fromQString(ui->lineEditMinute->text()))) {
        MessageDialog(this).information(QStringLiteral("提示"), toQString(NO_PERIOD_TEXT));
        return;
    }
    // The name becomes the record's file name; only a new one is typed.
    if (ui->lineEditCaption->isEnabled() && !ScheduleInput::isName(name())) {
        MessageDialog(this).information(QStringLiteral("提示"), toQString(BAD_NAME_TEXT));
        return;
    }
    accept();
}
