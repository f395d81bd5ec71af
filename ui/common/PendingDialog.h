#pragma once

#include <QDialog>

class QLabel;
class QWidget;

// The floating busy panel that the main window's pending shows while a task
// runs. Frameless, translucent and centred on its parent like every dialog,
// but with its own white-on-dark sheet, no title strip and no drag. Lives for
// one pending call. GUI thread only.
class PendingDialog : public QDialog {
    Q_OBJECT

public:
    explicit PendingDialog(QWidget* parent);

    // Shows the panel with the text and lets the GUI thread handle pending
    // events once, so it is painted before the caller goes on.
    void showText(const QString& text);

    QLabel* labelInfo() const { return m_labelInfo; }

private:
    QWidget* m_background;
    QLabel* m_labelInfo;
};
