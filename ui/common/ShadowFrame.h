#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// Where a frameless window of the program draws. Its translucent shadow (the
// shadow frame image round its widgetBackground) needs a compositing manager
// to blend it with what lies below; without one its pixels show black, a
// thick black frame round every window. There the window draws without the
// shadow margin: only the part inside it shows, whose edge is the image's
// grey line. The decision is a plain function of the size and whether a
// compositor runs; GUI thread for apply.
class ShadowFrame {
public:
    // The shadow's rim in pixels, the same on every side for the 7- and
    // 8-pixel slices of the image: its 7th pixel is the frame's grey edge.
    static constexpr int MARGIN = 6;

    // The part of a window of this size that is drawn: all of it with a
    // compositor, else the part inside the margin (empty when the window is
    // no larger than the margins).
    static QRect visibleArea(const QSize& size, bool compositing);
    // Masks the window to its visible area without a compositor (a window
    // too small for the margins keeps no mask); takes the mask away with
    // one.
    static void apply(QWidget* window, bool compositing);
};
