/*
 * Applies lists of forward options to a task manager and checks which tasks run afterwards and
 * what is logged. Each call of the apply helper makes a new service over the same manager, so
 * running tasks carry over from one list to the next through the manager alone. The log is
 * captured per call, which lets a test tell the lines of the second list from those of the first.
 */
#include "webtask/task/ForwardTaskService.h"

#include <gtest/gtest.h>

#include "tests/webtask/support/StandInServer.h"
#include "tests/webtask/task/TaskTestSupport.h"
#include "webtask/task/AccessControlService.h"
#include "webtask/task/ForwardTask.h"
#include "webtask/task/ForwardTaskManager.h"

using qk::test::contains;
using qk::test::makeOption;
using qk::test::occurrences;
using webtask::ForwardOption;

namespace {

class ForwardTaskServiceTest : public ::testing::Test {
protected:
    ForwardTaskServiceTest() : m_manager(&m_acs, qk::test::shortTimings()) { m_server.answerBindAndPing(); }

    std::string apply(const qk::core::Array<ForwardOption>& options) {
        testing::internal::CaptureStdout();
        webtask::ForwardTaskService service(&m_manager);
        service.apply(options);
        return testing::internal::GetCapturedStdout();
    }
    ForwardOption option(const std::string& key, const std::string& protocol = "TCP") {
        return makeOption(m_server.address(), key, protocol, "127.0.0.1:25565");
    }

    // The manager is declared last, so it is destroyed first, while the access control service it
    // holds a pointer to and the server still exist.
    qk::test::StandInServer m_server;
    webtask::AccessControlService m_acs;
    webtask::ForwardTaskManager m_manager;
};

} // namespace

TEST_F(ForwardTaskServiceTest, SameListTwiceKeepsTheTaskAndLogsOnce) {
    qk::core::Array<ForwardOption> options;
    options.append(option("alpha-key"));
    options.append(option("alpha-key")); // a duplicate gives one task
    std::string out = apply(options);
    EXPECT_TRUE(contains(out, "<alph***> 启动转发任务 [TCP] 127.0.0.1:25565")) << out;
    ASSERT_EQ(m_manager.tasks().count(), 1);
    webtask::ForwardTask* task = m_manager.tasks()[0];
    out = apply(options);
    EXPECT_FALSE(contains(out, "转发任务")) << out;
    ASSERT_EQ(m_manager.tasks().count(), 1);
    // The same pointer shows that the task was kept, not replaced by an equal one.
    EXPECT_EQ(m_manager.tasks()[0], task);
}

TEST_F(ForwardTaskServiceTest, ChangedKeyStopsTheOldTaskThenStartsANewOne) {
    qk::core::Array<ForwardOption> options;
    options.append(option("alpha-key"));
    options.append(option("gamma-key", "UDP"));
    apply(options);
    ASSERT_EQ(m_manager.tasks().count(), 2);
    // One changed text is enough to make this another task: alpha has to stop and beta has to
    // start, while gamma is left alone.
    options[0].key = u"beta-key";
    std::string out = apply(options);
    size_t stop = out.find("<alph***> 停止转发任务 [TCP] 127.0.0.1:25565");
    size_t start = out.find("<beta***> 启动转发任务 [TCP] 127.0.0.1:25565");
    ASSERT_NE(stop, std::string::npos) << out;
    ASSERT_NE(start, std::string::npos) << out;
    EXPECT_LT(stop, start);
    EXPECT_FALSE(contains(out, "<gamm***> 停止")) << out;
    EXPECT_FALSE(contains(out, "<gamm***> 启动")) << out;
    ASSERT_EQ(m_manager.tasks().count(), 2);
    // A kept task moves up and a new one goes to the end: [alpha, gamma] becomes [gamma, beta].
    EXPECT_TRUE(m_manager.tasks()[0]->option().key == u"gamma-key");
    EXPECT_TRUE(m_manager.tasks()[1]->option().key == u"beta-key");
}

TEST_F(ForwardTaskServiceTest, EmptyListStopsEveryTask) {
    qk::core::Array<ForwardOption> options;
    options.append(option("alpha-key"));
    options.append(option("beta-key"));
    apply(options);
    std::string out = apply(qk::core::Array<ForwardOption>());
    EXPECT_EQ(occurrences(out, "停止转发任务"), 2) << out;
    EXPECT_TRUE(m_manager.tasks().isEmpty());
}

TEST_F(ForwardTaskServiceTest, UnknownProtocolLogsTheStartAndTheFailure) {
    qk::core::Array<ForwardOption> options;
    // Protocol names are matched by case, so "tcp" is not taken for "TCP".
    options.append(option("alpha-key", "tcp"));
    std::string out = apply(options);
    EXPECT_TRUE(contains(out, "<alph***> 启动转发任务 [tcp] 127.0.0.1:25565")) << out;
    // The line breaks on both sides show that this line has no masked key in front of it.
    EXPECT_TRUE(contains(out, "\n转发任务启动失败, 协议: tcp\n")) << out;
    EXPECT_TRUE(m_manager.tasks().isEmpty());
    // The next apply tries again.
    out = apply(options);
    EXPECT_EQ(occurrences(out, "转发任务启动失败"), 1) << out;
}

TEST_F(ForwardTaskServiceTest, OptionsDifferInAnyOfTheirFiveTexts) {
    ForwardOption a = option("k");
    ForwardOption b = a;
    EXPECT_TRUE(a == b);
    b.proxy = u"https://127.0.0.1:8080";
    EXPECT_FALSE(a == b);
    // Starting again from a copy keeps each comparison to a single differing text.
    b = a;
    b.protocol = u"tcp";
    EXPECT_FALSE(a == b);
    b = a;
    b.localAddress = u"127.0.0.1:25566";
    EXPECT_FALSE(a == b);
    b = a;
    b.server = u"127.0.0.1:1";
    EXPECT_FALSE(a == b);
}
