/*
 * Builds the launcher's message box, without showing it, and reads its properties back. The test
 * first calls application(), because Qt allows no widget before a QApplication exists. That call
 * also installs a handler that turns each later Qt warning into a test failure.
 */
#include "launcher/LauncherBox.h"

#include <cstdlib>

#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

#include "core/String.h"
#include "tests/support/TestSupport.h"

namespace {

void failOnWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        ADD_FAILURE() << "Qt warning: " << message.toStdString();
    }
}

QApplication& application() {
    // Static, because QApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "launcher_tests";
    static char* argv[] = {name, nullptr};
    // Qt wants a private runtime folder; this one goes with the binary.
    static qk::test::Sandbox runtime;
    static QApplication* app = [] {
        // Set before the constructor, which picks the platform plugin; "offscreen" needs no
        // display.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        qInstallMessageHandler(failOnWarnings);
        return new QApplication(argc, argv);
    }();
    return *app;
}

TEST(LauncherBoxTest, TheBoxShowsTheMessageAsPlainText) {
    application();
    const struct {
        Launcher::Icon icon;
        QMessageBox::Icon shown;
    } cases[] = {{Launcher::Icon::INFORMATION, QMessageBox::Information},
                 {Launcher::Icon::ERROR, QMessageBox::Critical}};
    for (const auto& c : cases) {
        // Qt's automatic detection would take the tags for rich text, so the format is checked
        // besides the text.
        const Launcher::Message message{qk::core::String(u"<b>文件</b>\n请重新下载。"),
                                        qk::core::String(u"文件不全"), c.icon};
        const std::unique_ptr<QMessageBox> box = LauncherBox::build(message);
        EXPECT_EQ(box->text(), QStringLiteral("<b>文件</b>\n请重新下载。"));
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("文件不全"));
        EXPECT_EQ(box->icon(), c.shown);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    }
}

} // namespace
