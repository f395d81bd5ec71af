/*
 * Checks the 64-bit answer against the machine name that the running kernel reports.
 */
#include "webtask/util/UtilService.h"

#include <string>

#include <sys/utsname.h>

#include <gtest/gtest.h>

TEST(UtilServiceTest, AnswersForTheOperatingSystemNotForThisBuild) {
    struct utsname name {};
    ASSERT_EQ(uname(&name), 0);
    const std::string machine = name.machine;
    const bool kernel64 = machine == "x86_64" || machine == "aarch64" || machine == "ppc64le" ||
                          machine == "s390x" || machine == "riscv64";
    // A 64-bit process needs a 64-bit system, so the answer is known without the name; a 32-bit
    // process may run on either kind.
    if (sizeof(void*) == 8) {
        EXPECT_TRUE(webtask::UtilService::is64BitSystem());
    } else {
        EXPECT_EQ(webtask::UtilService::is64BitSystem(), kernel64) << machine;
    }
}
