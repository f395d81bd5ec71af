#include "core/platform/CrashReport.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/platform/NativeThread.h"
#include "tests/support/TestSupport.h"

namespace qk::core::platform {
namespace {

std::string block(int signal, unsigned long address, long long seconds, long long offsetWest,
                  const char* program = "/opt/zolv/.zolv/ZOLV") {
    char out[512];
    const int n = formatCrashBlock(out, sizeof out, program, signal, address, seconds, offsetWest);
    EXPECT_EQ(static_cast<size_t>(n), std::string(out).size());
    return out;
}

// The assertion log's block: hexadecimal without prefix or leading zeros,
// local standard time, line 0.
TEST(CrashReportTest, BlockHoldsCodeAddressTimeAndProgram) {
    const struct {
        int signal;
        unsigned long address;
        long long seconds;
        long long offsetWest;
        const char* time;
        const char* report;
    } cases[] = {
        {SIGSEGV, 0x7ffdeadbeef0UL, 0, 0, "1970-01-01 00:00:00", "Error Code:b, Error Address:7ffdeadbeef0"},
        {SIGABRT, 0, 1700000000, -8 * 3600, "2023-11-15 06:13:20", "Error Code:6, Error Address:0"},
        {SIGFPE, 0x10, 951782400, 0, "2000-02-29 00:00:00", "Error Code:8, Error Address:10"},
        {SIGBUS, 0xabcUL, 0, 3600, "1969-12-31 23:00:00", "Error Code:7, Error Address:abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(block(c.signal, c.address, c.seconds, c.offsetWest),
                  std::string("Program assert lunched.\r\n- Time:   ") + c.time +
                      "\r\n- File:   /opt/zolv/.zolv/ZOLV\r\n- Line:   0\r\n- Report: " + c.report +
                      "\r\n\r\n");
    }
}

TEST(CrashReportTest, ShortBufferIsCutAndTerminated) {
    char out[16];
    EXPECT_EQ(formatCrashBlock(out, sizeof out, "/p", SIGSEGV, 1, 0, 0), 15);
    EXPECT_EQ(std::string(out), "Program assert ");
    EXPECT_EQ(formatCrashBlock(nullptr, 0, "/p", SIGSEGV, 1, 0, 0), 0);
}

// A crash appends its block to the log and still ends the process with the
// signal's own default action.
TEST(CrashReportTest, SignalAppendsOneBlockThenTheProcessEnds) {
    qk::test::Sandbox sandbox;
    const std::string log = sandbox.file("assert.log");
    sandbox.write("assert.log", "earlier\r\n");
    // The death test's child runs this test again from its start, with a
    // sandbox of its own: the parent's log path reaches it by the environment,
    // which the child keeps.
    ::setenv("QK_CRASH_TEST_LOG", log.c_str(), 0);
    for (int signal : {SIGABRT, SIGILL}) {
        EXPECT_EXIT(
            {
                installCrashReport(::getenv("QK_CRASH_TEST_LOG"), "/opt/zolv/ZOLV");
                std::raise(signal);
            },
            ::testing::KilledBySignal(signal), "");
    }
    const std::string text = qk::test::Sandbox::read(log);
    EXPECT_EQ(text.rfind("earlier\r\nProgram assert lunched.\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("- File:   /opt/zolv/ZOLV\r\n- Line:   0\r\n- Report: Error Code:6, Error Address:"),
              std::string::npos);
    EXPECT_NE(text.find("- Report: Error Code:4, Error Address:"), std::string::npos);
}

// Never returns: each call takes another kilobyte of the stack. The depth
// is read from memory, so the compiler can neither end nor flatten it.
volatile int g_depthLimit = -1;
int deeper(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth == g_depthLimit) {
        return frame[0];
    }
    return deeper(depth + 1) + frame[0];
}

void* overflowStack(void*) {
    return reinterpret_cast<void*>(static_cast<long>(deeper(0)));
}

// A thread of ours that overflows its stack is reported too: the handler
// runs on the thread's own alternate stack.
TEST(CrashReportTest, AStackOverflowOffTheMainThreadIsReported) {
    qk::test::Sandbox sandbox;
    const std::string log = sandbox.file("assert.log");
    ::setenv("QK_CRASH_TEST_OVERFLOW_LOG", log.c_str(), 0);
    EXPECT_EXIT(
        {
            installCrashReport(::getenv("QK_CRASH_TEST_OVERFLOW_LOG"), "/opt/zolv/ZOLV");
            startDetachedThread(&overflowStack, nullptr);
            for (;;) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::string text = qk::test::Sandbox::read(log);
    EXPECT_EQ(text.rfind("Program assert lunched.\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("- Report: Error Code:b, Error Address:"), std::string::npos) << text;
}

} // namespace
} // namespace qk::core::platform
