#include "ui/common/WindowMover.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

bool WindowMover::press(QWidget* window, const QPoint& globalPos) {
    QWindow* handle = window->windowHandle();
    if (handle != nullptr && handle->startSystemMove()) {
        m_dragging = false;
        return true;
    }
    m_dragging = true;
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

bool WindowMover::pressEvent(QWidget* window, QMouseEvent* event, bool inStrip) {
    if (!inStrip || event->button() != Qt::LeftButton) {
        return false;
    }
    if (press(window, event->globalPosition().toPoint())) {
        event->ignore();
    } else {
        event->accept();
    }
    return true;
}

bool WindowMover::moveEvent(QWidget* window, QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !drag(window, event->globalPosition().toPoint())) {
        return false;
    }
    event->accept();
    return true;
}

void WindowMover::releaseEvent() {
    release();
}
