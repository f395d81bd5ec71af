#pragma once

#include <QDialog>

#include "ui/common/WindowMover.h"

// The look every dialog of the program shares: frameless and translucent, a
// shadow frame (the form's widgetBackground; left out where no compositing
// manager runs), a title strip (imgBanner) that moves the window when
// pressed, and, with a parent, the parent's themed style sheet and a place
// centred on the parent. GUI thread only.
class FramelessDialog : public QDialog {
    Q_OBJECT

public:
    // The dynamic property of a dialog form that holds the form's own style
    // sheet. The form must not set its sheet as "styleSheet": with Qt 6.4 a
    // sheet that is on the dialog while its labels are made stays stuck on
    // their parents (the title strip kept the form's colour whatever sheet
    // came later), so the sheet is set only here, after the form is built.
    static constexpr char FORM_STYLE_SHEET[] = "formStyleSheet";

    explicit FramelessDialog(QWidget* parent);

    // The place of a dialog centred on its parent: parent x + parent width /
    // 2 - own width / 2 (halves truncated), y likewise.
    static QPoint centredOn(const QRect& parent, const QSize& own);

protected:
    // Called by the subclass once its form is built. The banner is the strip
    // whose presses move the window (null: no move). With a parent, its
    // style sheet replaces the form's own and the dialog is centred on it;
    // without one the form's own sheet (FORM_STYLE_SHEET) is set.
    void adoptParent(QWidget* banner);

    // Without a compositing manager the dialog draws without its shadow
    // margin (ShadowFrame), decided as it shows.
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_banner = nullptr;
    WindowMover m_mover;
};
