#include "ui/common/MessageDialog.h"

#include "ui/common/LinkPolicy.h"
#include "ui_MessageDialog.h"

namespace {

const char* const ICON_INFORMATION = "image: url(:/resources/icon_information.png);";
const char* const ICON_WARNING = "image: url(:/resources/icon_warning.png);";
const char* const ICON_QUESTION = "image: url(:/resources/icon_question.png);";
const char* const ICON_COMPLETE = "image: url(:/resources/icon_complete.png);";

} // namespace

MessageDialog::MessageDialog(QWidget* parent) : FramelessDialog(parent), ui(new Ui::MessageDialog) {
    ui->setupUi(this);
    adoptParent(ui->imgBanner);
}

MessageDialog::~MessageDialog() {
    delete ui;
}

void MessageDialog::information(const QString& title, const QString& text, Qt::TextFormat format) {
    _showOneButton(QString::fromLatin1(ICON_INFORMATION), title, text, format);
}

void MessageDialog::warning(const QString& title, const QString& text, Qt::TextFormat format) {
    _showOneButton(QString::fromLatin1(ICON_WARNING), title, text, format);
}

void MessageDialog::error(const QString& title, const QString& text, Qt::TextFormat format) {
    _showOneButton(QString::fromLatin1(ICON_WARNING), title, text, format);
}

void MessageDialog::complete(const QString& title, const QString& text, Qt::TextFormat format) {
    _showOneButton(QString::fromLatin1(ICON_COMPLETE), title, text, format);
}

bool MessageDialog::question(const QString& title, const QString& text, Qt::TextFormat format) {
    _setTexts(QString::fromLatin1(ICON_QUESTION), title, text, format);
    ui->btn_1->show();
    ui->btn_1->setDefault(true);
    ui->btn_1->setText(QStringLiteral("是"));
    ui->btn_2->setDefault(false);
    ui->btn_2->setText(QStringLiteral("否"));
    return exec() == QDialog::Accepted;
}

void MessageDialog::_showOneButton(const QString& icon, const QString& title, const QString& text,
                                   Qt::TextFormat format) {
    _setTexts(icon, title, text, format);
    ui->btn_1->hide();
    ui->btn_1->setDefault(false);
    ui->btn_2->setDefault(true);
    ui->btn_2->setText(QStringLiteral("确定"));
    exec();
}

void MessageDialog::_setTexts(const QString& icon, const QString& title, const QString& text,
                              Qt::TextFormat format) {
    ui->imgIcon->setStyleSheet(icon);
    ui->labelCaption->setText(title);
    ui->labelInfo->setTextFormat(format);
    // Plain messages are written with Windows line ends; a lone "\r" would
    // show as a box.
    QString shown = text;
    if (format == Qt::PlainText) {
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    ui->labelInfo->setText(shown);
}

void MessageDialog::on_btn_1_clicked() {
    accept();
}

void MessageDialog::on_btn_2_clicked() {
    close();
}

void MessageDialog::on_btnClose_clicked() {
    close();
}

void MessageDialog::on_labelInfo_linkActivated(const QString& link) {
    LinkPolicy::openWebLink(link);
}
