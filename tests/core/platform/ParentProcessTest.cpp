#include "core/platform/ParentProcess.h"

#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

using qk::core::platform::ParentProcess;

class ParentProcessTest : public qk::test::SandboxTest {
protected:
    // Runs the shell script with the waiting helper as $0 and the sandbox
    // as $1, without waiting for it.
    void runScript(const std::string& script) {
        const std::string tool = qk::test::binaryDir() + "/core/tools/qk_parent_wait";
        const std::string command =
            "sh -c '" + script + "' \"" + tool + "\" \"" + m_sandbox.path() + "\" >/dev/null 2>&1 &";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // The helper's line (written at its exit in one piece) once it is there,
    // else empty after the limit.
    std::string report() {
        const std::string file = m_sandbox.file("report");
        std::string line;
        qk::test::waitFor(
            [&] {
                line = qk::test::Sandbox::read(file);
                return line.find('\n') != std::string::npos;
            },
            std::chrono::seconds(60));
        return line;
    }
};

TEST_F(ParentProcessTest, OursIsTheProcessThatStartedUsAndItStillRuns) {
    ParentProcess parent;
    EXPECT_EQ(parent.pid(), static_cast<int>(getppid()));
    EXPECT_EQ(parent.executable(),
              std::filesystem::read_symlink("/proc/" + std::to_string(getppid()) + "/exe").string());
    EXPECT_FALSE(parent.waitForEnd(0));
    EXPECT_FALSE(parent.waitForEnd(50));
}

// The shell leaves the helper behind: the wait ends with the shell, after
// its last command.
TEST_F(ParentProcessTest, TheWaitEndsWhenTheParentHasEnded) {
    runScript("echo $$ > \"$1/shell\"; \"$0\" 60000 > \"$1/report\" & sleep 1; touch \"$1/gone\"");
    const std::string line = report();
    const std::string shell = qk::test::Sandbox::read(m_sandbox.file("shell"));
    EXPECT_EQ(line, "parent=" + shell.substr(0, shell.find('\n')) + " ended " +
                        std::filesystem::canonical("/bin/sh").string() + "\n");
    EXPECT_TRUE(std::filesystem::exists(m_sandbox.file("gone")));
}

TEST_F(ParentProcessTest, AParentThatLivesOnIsReportedRunningAfterTheLimit) {
    runScript("\"$0\" 300 > \"$1/report\"; sleep 1");
    EXPECT_NE(report().find(" running /"), std::string::npos);
}

} // namespace
