#include "ui/WindowMover.h"

#include <QWidget>
#include <QWindow>

bool WindowMover::press(QWidget* window, const QPoint& globalPos) {
    QWindow* handle = window->windowHandle();
    if (handle != nullptr && handle->startSystemMove()) {
        // Ends a drag whose release never arrived.
        m_dragging = false;
        return true;
    }
    m_dragging = true;
    // Grabbed at (500, 310) with the window at (400, 300), the offset is (100, 10); a mouse move
    // to (520, 330) then puts the window at (420, 320).
    m_grabOffset = globalPos - window->pos();
    return false;
}

bool WindowMover::drag(QWidget* window, const QPoint& globalPos) {
    if (!m_dragging) {
        return false;
    }
    window->move(globalPos - m_grabOffset);
    return true;
}

void WindowMover::release() {
    m_dragging = false;
}
