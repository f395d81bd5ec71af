// Renders the program's windows and dialogs to PNG files, offscreen, with the
// program's settings in a throw-away folder:
//   zolv_screenshots OUT_DIR [SCENE...]
// writes OUT_DIR/<scene>.png for every scene (or the named ones).
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include <unistd.h>

#include <QApplication>
#include <QDir>

#include "core/platform/ProcessInit.h"
#include "tests/support/TestText.h"
#include "tests/ui/support/MainWindowAccess.h"
#include "tests/ui/support/ScreenScenes.h"
#include "tests/webtask/support/SandboxPaths.h"
#include "ui/app/FontSubstitutions.h"
#include "ui/app/MainWindow.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zolv_screenshots OUT_DIR [SCENE...]\n");
        return 2;
    }
    qk::core::platform::initProcess();
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    char root[] = "/tmp/zolv-screens-XXXXXX";
    if (mkdtemp(root) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string out = argv[1];
    const std::set<std::string> wanted(argv + 2, argv + argc);
    int written = 0;
    {
        QApplication app(argc, argv);
        FontSubstitutions::install();
        QDir().mkpath(QString::fromStdString(out));
        // Nothing answers on the discard port: the window never reaches a
        // service, and its tick is stopped, so that no first-tick dialog
        // meets the shots.
        const webtask::Paths paths =
            qk::test::sandboxPaths(qk::test::toCoreString(root), qk::core::String(u"127.0.0.1:9"));
        qk::test::makeSandboxFolders(paths);
        MainWindow window(nullptr, paths);
        MainWindowTestAccess::stopTicking(window);
        window.show();
        for (const qk::test::ScreenScene& scene : qk::test::screenScenes()) {
            if (!wanted.empty() && wanted.count(scene.name) == 0) {
                continue;
            }
            scene.run(window, [&](QWidget* widget) {
                const std::string path = out + "/" + scene.name + ".png";
                if (qk::test::saveShot(widget, path)) {
                    std::printf("%s\n", path.c_str());
                    ++written;
                } else {
                    std::fprintf(stderr, "cannot write %s\n", path.c_str());
                }
            });
        }
    }
    QDir(QString::fromLatin1(root)).removeRecursively();
    return written > 0 ? 0 : 1;
}
