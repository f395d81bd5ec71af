#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// Moves a frameless window while its title strip is dragged. The platform's
// own move (QWindow::startSystemMove) is asked first; where it refuses (the
// offscreen platform, an X server without a window manager) the window follows
// the mouse from the press until the button is released. GUI thread only; one
// mover per window, owned by it.
class WindowMover {
public:
    // A left press inside the title strip at globalPos. True when the system
    // took the move over (the caller then ignores the event); false when the
    // manual drag has begun and the caller should accept it.
    bool press(QWidget* window, const QPoint& globalPos);
    // A mouse move with the left button held: moves the window during a
    // manual drag. False when no manual drag runs.
    bool drag(QWidget* window, const QPoint& globalPos);
    // The button came up: the manual drag ends.
    void release();

    // The window's mouse events, for the windows' own handlers: a left press
    // inside the strip starts a move (the event is ignored when the system
    // took it over, else accepted); a move drags; a release ends the drag.
    // False when the event is not the mover's, for the base class to handle.
    bool pressEvent(QWidget* window, QMouseEvent* event, bool inStrip);
    bool moveEvent(QWidget* window, QMouseEvent* event);
    void releaseEvent();

private:
    bool m_dragging = false;
    QPoint m_grabOffset; // the press position minus the window's position
};
