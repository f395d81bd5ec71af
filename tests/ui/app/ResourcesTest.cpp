#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Every picture the windows and sheets name is in the bundle at its size.
TEST(ResourcesTest, EveryPictureIsCompiledInAtItsSize) {
    const struct {
        const char* name;
        int width;
        int height;
    } pictures[] = {
        {"icon_logo.png", 48, 48},
        {"icon_logo_caption.png", 48, 48},
        {"bg_shadow.png", 22, 22},
        {"bg_float.png", 22, 22},
        {"banner.png", 360, 150},
        {"btn_close.png", 28, 28},
        {"btn_close_hover.png", 28, 28},
        {"btn_close_pressed.png", 28, 28},
        {"btn_min.png", 28, 28},
        {"btn_min_hover.png", 28, 28},
        {"btn_min_pressed.png", 28, 28},
        {"btn_menu.png", 28, 28},
        {"btn_menu_hover.png", 28, 28},
        {"btn_menu_pressed.png", 28, 28},
        {"btn_upgrade.png", 16, 16},
        {"icon_information.png", 40, 40},
        {"icon_warning.png", 40, 40},
        {"icon_question.png", 40, 40},
        {"icon_complete.png", 40, 40},
        {"icon_setting.png", 24, 22},
        {"icon_checkbox_on.png", 13, 13},
        {"icon_checkbox_off.png", 13, 13},
        {"icon_down_arrow_sample.png", 16, 16},
        {"btn_servers.png", 28, 28},
        {"btn_service.png", 24, 24},
        {"icon_user.png", 16, 16},
        {"icon_coin.png", 48, 48},
    };
    for (const auto& p : pictures) {
        const QString path = QStringLiteral(":/resources/") + QString::fromLatin1(p.name);
        QImage image(path);
        ASSERT_FALSE(image.isNull()) << p.name;
        EXPECT_EQ(image.size(), QSize(p.width, p.height)) << p.name;
    }
}

// The frames are cut at 7 px (main window) and 8 px (dialogs): everything from
// pixel 6 inward is opaque, so both cuts give straight, solid edges.
TEST(ResourcesTest, ShadowFrameIsOpaqueFromPixelSixInward) {
    QImage frame(QStringLiteral(":/resources/bg_shadow.png"));
    ASSERT_FALSE(frame.isNull());
    for (int y = 6; y < 16; ++y) {
        for (int x = 6; x < 16; ++x) {
            EXPECT_EQ(qAlpha(frame.pixel(x, y)), 255) << x << "," << y;
        }
    }
    EXPECT_LT(qAlpha(frame.pixel(0, 0)), 40);
    // Each edge column is the same along the edge, so stretching it is seamless.
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(frame.pixel(x, 8), frame.pixel(x, 13)) << x;
    }
}

} // namespace
