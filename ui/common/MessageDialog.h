#pragma once

#include "ui/common/FramelessDialog.h"

namespace Ui {
class MessageDialog;
}

// The program's only message box: information, warning, error, completion and
// yes/no question, each modal with a caption, an icon and a text. Built on the
// stack for one message. Texts are shown as plain text; only the program's
// own link messages pass Qt::RichText, and their links open only when they
// are web links. GUI thread only.
class MessageDialog : public FramelessDialog {
    Q_OBJECT

public:
    explicit MessageDialog(QWidget* parent);
    ~MessageDialog() override;

    void information(const QString& title, const QString& text, Qt::TextFormat format = Qt::PlainText);
    void warning(const QString& title, const QString& text, Qt::TextFormat format = Qt::PlainText);
    // Errors show the warning icon.
    void error(const QString& title, const QString& text, Qt::TextFormat format = Qt::PlainText);
    void complete(const QString& title, const QString& text, Qt::TextFormat format = Qt::PlainText);
    // True only when answered "是"; "否", Escape and the close button give false.
    bool question(const QString& title, const QString& text, Qt::TextFormat format = Qt::PlainText);

private slots:
    void on_btn_1_clicked();
    void on_btn_2_clicked();
    void on_btnClose_clicked();
    void on_labelInfo_linkActivated(const QString& link);

private:
    void _showOneButton(const QString& icon, const QString& title, const QString& text,
                        Qt::TextFormat format);
    void _setTexts(const QString& icon, const QString& title, const QString& text, Qt::TextFormat format);

    Ui::MessageDialog* ui;
};
