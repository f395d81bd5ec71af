#pragma once

#include <QDialog>

#include "ui/WindowMover.h"

// The look every dialog of the program shares: frameless and translucent, a
// shadow frame (the form's widgetBackground), a title strip (imgBanner) that
// moves the window when pressed, and, with a parent, the parent's themed style
// sheet and a place centred on the parent. GUI thread only.
class FramelessDialog : public QDialog {
    Q_OBJECT

public:
    explicit FramelessDialog(QWidget* parent);

    // The place of a dialog centred on its parent: parent x + parent width /
    // 2 - own width / 2 (halves truncated), y likewise.
    static QPoint centredOn(const QRect& parent, const QSize& own);

protected:
    // Called by the subclass once its form is built. The banner is the strip
    // whose presses move the window (null: no move). With a parent, its
    // style sheet replaces the form's own and the dialog is centred on it.
    void adoptParent(QWidget* banner);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_banner = nullptr;
    WindowMover m_mover;
};
