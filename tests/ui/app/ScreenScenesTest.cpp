#include "tests/ui/support/ScreenScenes.h"

#include <set>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/ui/support/MainWindowAccess.h"
#include "tests/webtask/support/SandboxPaths.h"
#include "ui/app/MainWindow.h"

namespace {

// Every scene of the screenshot program paints: a picture of the widget's
// size, its translucent shadow frame kept as alpha (the corner pixel is see-through).
TEST(ScreenScenesTest, EverySceneRendersWithItsFrame) {
    qk::test::Sandbox sandbox;
    const webtask::Paths paths =
        qk::test::sandboxPaths(qk::test::toCoreString(sandbox.path()), qk::core::String(u"127.0.0.1:9"));
    ASSERT_TRUE(qk::test::makeSandboxFolders(paths));
    MainWindow window(nullptr, paths);
    MainWindowTestAccess::stopTicking(window);
    window.show();
    std::set<std::string> names;
    for (const qk::test::ScreenScene& scene : qk::test::screenScenes()) {
        EXPECT_TRUE(names.insert(scene.name).second) << "two scenes named " << scene.name;
        int shots = 0;
        scene.run(window, [&](QWidget* widget) {
            ++shots;
            const QImage image = widget->grab().toImage();
            ASSERT_FALSE(image.isNull()) << scene.name;
            EXPECT_EQ(image.size(), widget->size()) << scene.name;
            EXPECT_TRUE(image.hasAlphaChannel()) << scene.name;
            EXPECT_LT(qAlpha(image.pixel(0, 0)), 128) << scene.name;
        });
        EXPECT_EQ(shots, 1) << scene.name;
    }
    EXPECT_GE(names.size(), 9u);
}

} // namespace
