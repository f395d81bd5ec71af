#include "ui/logic/common/FormatDuration.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

namespace {

TEST(FormatDurationTest, DaysHoursAndMinutesWithoutZeroParts) {
    const std::vector<std::pair<long long, std::string>> cases = {
        {0, ""},
        {-5, ""},
        {59, ""},
        {60, "1分钟"},
        {61, "1分钟"},
        {3600, "1小时"},
        {3660, "1小时1分钟"},
        {86400, "1天"},
        {86460, "1天1分钟"},
        {90000, "1天1小时"},
        {93784, "1天2小时3分钟"},
        {10LL * 365 * 86400, "3650天"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(qk::test::toUtf8(formatDuration(seconds)), text) << seconds;
    }
}

} // namespace
