/*
 * Checks that log lines show a shortened key and never the full one, first on the masking alone
 * and then on captured standard output.
 */
#include "webtask/forward/ForwardLog.h"

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

using webtask::ForwardLog;

// Keys of up to four units are hidden completely, since the prefix would reveal them whole: "abcd"
// gives "***", "abcde" gives "abcd***".
TEST(ForwardLogTest, MasksTheKeyBehindItsFirstFourUnits) {
    struct Case {
        const char16_t* key;
        const char16_t* shown;
    } cases[] = {
        {u"", u"***"},
        {u"abcd", u"***"},
        {u"abcde", u"abcd***"},
        {u"a", u"***"},
        {u"密钥密钥密钥", u"密钥密钥***"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(ForwardLog::maskKey(c.key) == c.shown) << qk::test::toUtf8(c.key);
    }
}

TEST(ForwardLogTest, WritesTheLineWithTheMaskedKey) {
    // Both lines are written while standard output is captured; the out variable holds them
    // together for the checks.
    testing::internal::CaptureStdout();
    ForwardLog::line(u"secret-key-123", u"> 在线");
    ForwardLog::plain(u"转发任务启动失败, 协议: tcp");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("<secr***> 在线"), std::string::npos) << out;
    EXPECT_EQ(out.find("secret-key"), std::string::npos) << out;
    EXPECT_NE(out.find("转发任务启动失败, 协议: tcp"), std::string::npos) << out;
}
