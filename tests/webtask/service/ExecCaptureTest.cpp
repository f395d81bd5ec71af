#include "webtask/service/ExecCapture.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/CorePrinters.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/ChildProcesses.h"
#include "tests/webtask/support/FakeJava.h"

using qk::core::Array;
using qk::core::String;
using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::execCapture;

namespace {

Array<String> args(std::initializer_list<std::string> list) {
    Array<String> out;
    for (const std::string& item : list) {
        out.append(toCoreString(item));
    }
    return out;
}

class ExecCaptureTest : public qk::test::SandboxTest {};

} // namespace

TEST_F(ExecCaptureTest, CapturesStandardOutputAndErrorTogether) {
    const std::string java =
        qk::test::makeFakeJavaHome(m_sandbox.file("jre"), "banner=java version \"1.8.0_281\"\n");
    const std::string output = toUtf8(execCapture(args({java, "-version"})));
    EXPECT_EQ(output.find("java version \"1.8.0_281\""), 0u) << output;
    EXPECT_NE(output.find("Server VM"), std::string::npos);

    // The flush fixes the order. Python buffers standard output when it goes to a pipe, so without
    // it "out" would be written at exit, after "err".
    const std::string both = toUtf8(execCapture(
        args({"python3", "-c",
              "import sys; sys.stdout.write('out\\n'); sys.stdout.flush(); sys.stderr.write('err\\n')"})));
    EXPECT_EQ(both, "out\nerr\n");
}

TEST_F(ExecCaptureTest, TheCommandLineFormKeepsAQuotedProgramPathWhole) {
    // Both folder names hold a space, so the path survives splitting only if the quotes around it
    // are honoured.
    const std::string java = qk::test::makeFakeJavaHome(m_sandbox.file("Program Files/jre 8"));
    const String line = String(u"\"") + toCoreString(java) + u"\" -version";
    EXPECT_NE(toUtf8(execCapture(line)).find("openjdk version"), std::string::npos);
}

TEST_F(ExecCaptureTest, AProgramThatDoesNotStartGivesNothing) {
    EXPECT_EQ(execCapture(args({m_sandbox.file("no-such-java"), "-version"})), String());
    EXPECT_EQ(execCapture(Array<String>()), String());
    EXPECT_EQ(execCapture(String()), String());
}

TEST_F(ExecCaptureTest, AHangingProgramIsKilledAtTheTimeLimitAndLeavesNoZombie) {
    const std::string java = qk::test::makeFakeJavaHome(m_sandbox.file("jre"), "version_hang_ms=60000\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(execCapture(args({java, "-version"}), 300), String());
    const long long elapsed = qk::test::msSince(start);
    // The limit counts whole milliseconds of another clock.
    EXPECT_GE(elapsed, 290);
    // Seconds above the limit, far below the program's own minute.
    EXPECT_LT(elapsed, 10000);
    EXPECT_TRUE(qk::test::waitFor([] { return qk::test::childProcesses().empty(); }));
}

TEST_F(ExecCaptureTest, OutputIsCappedAtOneMebibyte) {
    struct Case {
        int bytes;
        bool kept;
    };
    // The cap is inclusive: exactly the maximum comes back whole, and one byte more gives an empty
    // String instead of a shortened one.
    const Case cases[] = {
        {webtask::EXEC_CAPTURE_MAX_BYTES - 1, true},
        {webtask::EXEC_CAPTURE_MAX_BYTES, true},
        {webtask::EXEC_CAPTURE_MAX_BYTES + 1, false},
        {8 * webtask::EXEC_CAPTURE_MAX_BYTES, false},
    };
    for (const Case& c : cases) {
        const std::string script = "import sys; sys.stdout.write('a' * " + std::to_string(c.bytes) + ")";
        const String output = execCapture(args({"python3", "-c", script}));
        EXPECT_EQ(output.length(), c.kept ? c.bytes : 0) << c.bytes;
    }
    EXPECT_TRUE(qk::test::waitFor([] { return qk::test::childProcesses().empty(); }));
}

TEST_F(ExecCaptureTest, ReturnsWhenTheProgramEndsEvenIfADescendantKeepsThePipe) {
    // The shell's background sleep holds the pipe's write end for 30 s.
    const auto start = std::chrono::steady_clock::now();
    const String output = execCapture(args({"sh", "-c", "echo done; sleep 30 & exit 0"}));
    EXPECT_EQ(output, String(u"done\n"));
    EXPECT_LT(qk::test::msSince(start), 10000);
}

TEST_F(ExecCaptureTest, ManyProbesLeaveNoZombie) {
    const std::string java = qk::test::makeFakeJavaHome(m_sandbox.file("jre"));
    for (int i = 0; i < 20; ++i) {
        ASSERT_FALSE(execCapture(args({java, "-Xmx512M", "-version"})).isEmpty());
        // There is no waiting here, so a normal run must be reaped before execCapture returns.
        EXPECT_EQ(qk::test::zombieCount(), 0);
    }
    EXPECT_TRUE(qk::test::childProcesses().empty());
}
