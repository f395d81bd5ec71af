/*
 * Runs a task through the window's context and, from inside it, calls the four message box kinds
 * and a nested wait. The task body checks that it is off the GUI thread, the dialog handler that
 * it is on it. The list of shown texts, the answer and the nested flag are filled in along the way
 * and read once executeResult has returned.
 */
#include "ui/app/WindowClient.h"

#include <thread>

#include <QLabel>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/ui/common/support/UiTestSupport.h"
#include "tests/webtask/support/SandboxPaths.h"
#include "ui/app/GuiCall.h"
#include "ui/app/MainWindow.h"

namespace {

using qk::core::String;

// Services call the context's message boxes and waits from a pending task:
// every widget step runs on the GUI thread while the task waits for it.
TEST(WindowClientTest, MessagesFromATaskRunOnTheGuiThread) {
    qk::test::Sandbox sandbox;
    const webtask::Paths paths =
        qk::test::sandboxPaths(qk::test::toCoreString(sandbox.path()), String(u"127.0.0.1:9"));
    ASSERT_TRUE(qk::test::makeSandboxFolders(paths));
    MainWindow window(nullptr, paths);
    webtask::IContext& context = window.client();
    EXPECT_EQ(context.getWindow(), static_cast<void*>(&window));
    EXPECT_EQ(context.getThemeColor(), String(u"#617f48"));

    std::vector<QString> shown;
    // EVERY keeps the driver answering, since this one task opens four dialogs in turn.
    qk::test::ModalDriver driver(
        [&shown](QWidget* dialog) {
            EXPECT_TRUE(GuiCall::onGuiThread());
            shown.push_back(dialog->findChild<QLabel*>(QStringLiteral("labelCaption"))->text() +
                            QLatin1Char('|') +
                            dialog->findChild<QLabel*>(QStringLiteral("labelInfo"))->text());
            // The push above already counts this dialog, so size is 4 at the question, which gets
            // btn_1 for yes. The three before it get btn_2, their only button.
            qk::test::clickChild(dialog, shown.size() == 4 ? "btn_1" : "btn_2");
        },
        std::chrono::milliseconds(10000), qk::test::ModalDriver::Mode::EVERY);

    bool yes = false;
    bool nested = false;
    const bool result = context.executeResult(String(u"正在检查"), [&] {
        EXPECT_FALSE(GuiCall::onGuiThread());
        context.information(String(u"提示"), String(u"一"));
        context.warning(String(u"警告"), String(u"二"));
        context.error(String(u"错误"), String(u"三"));
        yes = context.question(String(u"问题"), String(u"四"));
        // A wait from the task's own thread is carried out by the GUI thread.
        context.pending(String(), [&nested] { nested = !GuiCall::onGuiThread(); });
        // This value comes back as the result of executeResult.
        return true;
    });
    EXPECT_TRUE(result);
    EXPECT_TRUE(yes);
    EXPECT_TRUE(nested);
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("提示|一"), QStringLiteral("警告|二"),
                                           QStringLiteral("错误|三"), QStringLiteral("问题|四")}));
}

} // namespace
