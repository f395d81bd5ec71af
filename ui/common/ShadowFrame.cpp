#include "ui/common/ShadowFrame.h"

#include <QRegion>
#include <QWidget>

QRect ShadowFrame::visibleArea(const QSize& size, bool compositing) {
    const QRect whole(QPoint(0, 0), size);
    if (compositing) {
        return whole;
    }
    const QRect inside = whole.adjusted(MARGIN, MARGIN, -MARGIN, -MARGIN);
    return inside.isValid() ? inside : QRect();
}

void ShadowFrame::apply(QWidget* window, bool compositing) {
    if (compositing) {
        window->clearMask();
        return;
    }
    window->setMask(QRegion(visibleArea(window->size(), false)));
}
