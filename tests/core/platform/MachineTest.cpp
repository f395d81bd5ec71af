/*
 * Compares the machine queries with what the Linux kernel publishes under /proc, and skips a test
 * when its entry cannot be read.
 */
#include "core/platform/Machine.h"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// MemTotal of /proc/meminfo in bytes; 0 when it cannot be read.
long long memTotal() {
    std::ifstream in("/proc/meminfo");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("MemTotal:", 0) == 0) {
            // Skips the nine characters of the label; the extraction passes over the padding. The
            // figure is in units of 1024 bytes, so 2048 becomes 2097152.
            std::istringstream fields(line.substr(9));
            long long kib = 0;
            fields >> kib;
            return kib * 1024;
        }
    }
    return 0;
}

TEST(MachineTest, PhysicalMemoryIsWhatTheKernelCountsAsTotal) {
    const long long total = memTotal();
    if (total <= 0) {
        GTEST_SKIP() << "no /proc/meminfo";
    }
    EXPECT_EQ(qk::core::platform::physicalMemoryBytes(), total);
}

TEST(MachineTest, TheMachineNameIsTheKernels) {
    std::ifstream in("/proc/sys/kernel/arch");
    std::string arch;
    if (!std::getline(in, arch)) {
        GTEST_SKIP() << "no /proc/sys/kernel/arch";
    }
    EXPECT_EQ(qk::core::platform::machineName(), arch);
}

} // namespace
