#include "ui/common/FramelessDialog.h"

#include <QMouseEvent>

#include "ui/common/Compositing.h"
#include "ui/common/ShadowFrame.h"

FramelessDialog::FramelessDialog(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground, true);
}

void FramelessDialog::adoptParent(QWidget* banner) {
    m_banner = banner;
    QWidget* parent = parentWidget();
    if (parent == nullptr) {
        setStyleSheet(property(FORM_STYLE_SHEET).toString());
        return;
    }
    setStyleSheet(parent->styleSheet());
    move(centredOn(QRect(parent->x(), parent->y(), parent->width(), parent->height()), size()));
}

QPoint FramelessDialog::centredOn(const QRect& parent, const QSize& own) {
    return QPoint(parent.x() + parent.width() / 2 - own.width() / 2,
                  parent.y() + parent.height() / 2 - own.height() / 2);
}

void FramelessDialog::showEvent(QShowEvent* event) {
    ShadowFrame::apply(this, Compositing::isActive());
    QDialog::showEvent(event);
}

void FramelessDialog::mousePressEvent(QMouseEvent* event) {
    // Any x: the whole height of the strip above its lower edge moves the
    // dialog (its buttons take their own presses).
    const bool inStrip = m_banner != nullptr && event->position().y() < m_banner->y() + m_banner->height();
    if (!m_mover.pressEvent(this, event, inStrip)) {
        QDialog::mousePressEvent(event);
    }
}

void FramelessDialog::mouseMoveEvent(QMouseEvent* event) {
    if (!m_mover.moveEvent(this, event)) {
        QDialog::mouseMoveEvent(event);
    }
}

void FramelessDialog::mouseReleaseEvent(QMouseEvent* event) {
    m_mover.releaseEvent();
    QDialog::mouseReleaseEvent(event);
}
