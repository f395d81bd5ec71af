#include "ui/app/TaskPump.h"

#include <atomic>
#include <thread>

#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/ui/common/support/UiTestSupport.h"
#include "ui/app/GuiCall.h"
#include "ui/common/PendingDialog.h"

namespace {

// Timers go on while the task runs; the task runs on a thread of its own.
TEST(TaskPumpTest, TimersRunWhileTheTaskRunsOffTheGuiThread) {
    std::atomic<int> ticks{0};
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(20);
    std::thread::id taskThread;
    bool ticked = false;
    TaskPump::run([&] {
        taskThread = std::this_thread::get_id();
        // Only the GUI thread's pumping can make them tick.
        ticked = qk::test::waitFor([&ticks] { return ticks >= 5; });
    });
    EXPECT_NE(taskThread, std::this_thread::get_id());
    EXPECT_TRUE(ticked) << ticks;
}

// A widget step from the task is carried out on the GUI thread, and the task
// waits for it; on the GUI thread the step runs at once.
TEST(TaskPumpTest, GuiCallHandsWorkToTheGuiThreadAndWaits) {
    QLabel label;
    std::thread::id ranOn;
    QString seenAfter;
    TaskPump::run([&] {
        GuiCall::run([&] {
            ranOn = std::this_thread::get_id();
            label.setText(QStringLiteral("done"));
        });
        seenAfter = QStringLiteral("after");
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(label.text(), QStringLiteral("done"));
    EXPECT_EQ(seenAfter, QStringLiteral("after"));

    bool direct = false;
    GuiCall::run([&direct] { direct = true; });
    EXPECT_TRUE(direct);
    EXPECT_TRUE(GuiCall::onGuiThread());
}

TEST(TaskPumpTest, PendingPanelShowsItsText) {
    PendingDialog dialog(nullptr);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.size(), QSize(331, 70));
    EXPECT_EQ(dialog.labelInfo()->text(), QStringLiteral("信息"));
    dialog.showText(QStringLiteral("已复制到剪贴板"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.labelInfo()->text(), QStringLiteral("已复制到剪贴板"));
    EXPECT_EQ(dialog.labelInfo()->textFormat(), Qt::PlainText);
    dialog.close();
}

} // namespace
