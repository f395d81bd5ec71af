// The test context that the service tests of every issue share: what it
// promises them.

#include "tests/webtask/support/TestContext.h"

#include <atomic>
#include <string>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/Directory.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/ApiStandIn.h"

namespace {

using qk::core::String;
using qk::test::TestContext;
using qk::test::TestWindow;
using qk::test::toCoreString;
using qk::test::toUtf8;

class TestContextTest : public qk::test::SandboxTest {};

TEST_F(TestContextTest, EverythingLiesBelowTheSandbox) {
    TestContext context(m_sandbox.path());
    const webtask::Paths& paths = context.getPaths();
    for (const String& path :
         {paths.APP_DIR, paths.USER_DIR, paths.TEMP_DIR, paths.SERVER_DIR, paths.JAVA_DIR, paths.CONFIG_FILE,
          paths.USER_PROPERTIES_FILE, paths.DOWNLOAD_LIST_FILE}) {
        // rfind with position 0 can match only at the very start, so this tests that the path
        // begins with the sandbox's path.
        EXPECT_EQ(toUtf8(path).rfind(m_sandbox.path(), 0), 0u) << toUtf8(path);
    }
    EXPECT_TRUE(qk::core::Directory::exists(paths.USER_DIR));
    EXPECT_TRUE(qk::core::Directory::exists(paths.TEMP_DIR));
    struct stat info {};
    ASSERT_EQ(::stat(toUtf8(paths.USER_DIR).c_str(), &info), 0);
    // st_mode also holds the file type, and the mask keeps just the permission bits: 040700 & 0777
    // gives 0700.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ASSERT_TRUE(context.getAppProperties().set(String(u"k"), String(u"v")));
    // The file is read straight after set(), so a change must be on disk when the call returns,
    // with no separate save.
    EXPECT_EQ(qk::test::Sandbox::read(toUtf8(paths.PROPERTIES_FILE)), "k{v}\r\n");
    EXPECT_EQ(toUtf8(context.getThemeColor()), "#617f48");
    // Services reach the window through getWindow() and tests steer it through window(). Both must
    // be the same object, or modes and answers set by a test would have no effect.
    EXPECT_EQ(context.getWindow(), &context.window());
}

TEST_F(TestContextTest, WaitingTasksRunInlineOrOnAThreadOfTheirOwn) {
    TestContext context(m_sandbox.path());
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id ran;
    // The lambda captures ran by reference and the value is read right after the call, so
    // pending() has to finish the task before it returns. Without a mode being set, the task runs
    // on the calling thread.
    context.pending(toCoreString("正在处理"), [&] { ran = std::this_thread::get_id(); });
    EXPECT_EQ(ran, self);
    EXPECT_TRUE(context.executeResult(String(), [] { return true; }));

    context.window().setMode(TestWindow::Mode::THREAD);
    context.pending(String(), [&] { ran = std::this_thread::get_id(); });
    // ran still holds this thread's id from the inline call. The check therefore passes only if
    // the second task ran on another thread and had finished when pending() returned.
    EXPECT_NE(ran, self);
    EXPECT_FALSE(context.executeResult(toCoreString("x"), [] { return false; }));
    // executeResult() records its text just as pending() does, and empty texts are kept, so four
    // calls give four entries.
    EXPECT_EQ(context.window().pendingTexts(), (std::vector<std::string>{"正在处理", "", "", "x"}));
}

TEST_F(TestContextTest, MessagesAreRecordedAndQuestionsAnswered) {
    TestContext context(m_sandbox.path());
    context.information(toCoreString("提示"), toCoreString("一"));
    context.warning(toCoreString("警告"), toCoreString("二"));
    context.error(toCoreString("错误"), toCoreString("三"));
    // Questions are answered with yes until a test sets something else. The answer set below
    // applies to the questions that follow.
    EXPECT_TRUE(context.question(toCoreString("问题"), toCoreString("四")));
    context.window().setAnswer(false);
    EXPECT_FALSE(context.question(toCoreString("问题"), toCoreString("五")));
    const auto messages = context.window().messages();
    // Questions are recorded along with the messages, whatever their answer. The fatal check keeps
    // the index accesses below within the list.
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].kind, "information");
    EXPECT_EQ(messages[0].title, "提示");
    EXPECT_EQ(messages[1].kind, "warning");
    EXPECT_EQ(messages[2].kind, "error");
    EXPECT_EQ(messages[3].kind, "question");
    EXPECT_EQ(messages[4].text, "五");
}

TEST_F(TestContextTest, TheWebApiClientTalksToTheGivenHost) {
    qk::test::ApiStandIn api;
    TestContext context(m_sandbox.path(), api.host());
    EXPECT_EQ(toUtf8(context.getPaths().API_URL), "http://" + api.host() + "/user_api/");
    // The caller may pass null when it does not want the result. The request is still sent, as the
    // count of one shows.
    EXPECT_TRUE(context.getApiClient().loadConfig(nullptr));
    EXPECT_EQ(api.count(), 1);
}

} // namespace
