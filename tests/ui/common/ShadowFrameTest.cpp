#include "ui/common/ShadowFrame.h"

#include <QRegion>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// With a compositor the whole window draws, its shadow too; without one only
// the part inside the six-pixel rim, whose edge is the frame's grey line.
TEST(ShadowFrameTest, WithoutACompositorOnlyThePartInsideTheShadowDraws) {
    const struct {
        QSize size;
        bool compositing;
        QRect visible;
    } cases[] = {
        {QSize(600, 400), true, QRect(0, 0, 600, 400)},
        {QSize(600, 400), false, QRect(6, 6, 588, 388)},
        {QSize(372, 180), false, QRect(6, 6, 360, 168)},
        {QSize(13, 13), false, QRect(6, 6, 1, 1)},
        // No room inside the rim: nothing that could be kept.
        {QSize(12, 40), false, QRect()},
        {QSize(0, 0), false, QRect()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShadowFrame::visibleArea(c.size, c.compositing), c.visible)
            << c.size.width() << "x" << c.size.height();
    }
}

// The window is masked to that part, and the mask goes again when a
// compositor runs.
TEST(ShadowFrameTest, TheWindowIsMaskedOnlyWithoutACompositor) {
    QWidget window;
    window.resize(372, 180);
    ShadowFrame::apply(&window, false);
    EXPECT_EQ(window.mask(), QRegion(6, 6, 360, 168));
    ShadowFrame::apply(&window, true);
    EXPECT_TRUE(window.mask().isEmpty());
}

} // namespace
