#include "ui/logic/console/AutoRestart.h"

#include <gtest/gtest.h>

#include "core/platform/Clock.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::platform::advanceClocksForTesting;

// The third end within ten minutes stops the restarts; ends that lie longer
// back no longer count, and a start the user asks for forgets them all.
TEST(AutoRestartTest, TheThirdEndWithinTenMinutesStopsTheRestarts) {
    AutoRestart restart;
    EXPECT_TRUE(restart.onEnd());
    advanceClocksForTesting(60000);
    EXPECT_TRUE(restart.onEnd());
    advanceClocksForTesting(60000);
    EXPECT_FALSE(restart.onEnd());
    EXPECT_FALSE(restart.onEnd());

    restart.reset();
    EXPECT_TRUE(restart.onEnd());
    EXPECT_TRUE(restart.onEnd());
    // Ten minutes after the first two, they have gone out of the count.
    advanceClocksForTesting(AutoRestart::WINDOW_MS);
    EXPECT_TRUE(restart.onEnd());
    advanceClocksForTesting(AutoRestart::WINDOW_MS - 1000);
    EXPECT_TRUE(restart.onEnd());
    EXPECT_FALSE(restart.onEnd());
    EXPECT_EQ(qk::test::toUtf8(AutoRestart::giveUpNotice()),
              "服务器10分钟内已意外停止3次, 不再自动重启, 请查看服务器日志");
}

// A server that ends once every ten minutes or so is restarted each time.
TEST(AutoRestartTest, RareEndsAreAlwaysRestarted) {
    AutoRestart restart;
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(restart.onEnd()) << i;
        advanceClocksForTesting(AutoRestart::WINDOW_MS / 2 + 1);
    }
}

} // namespace
