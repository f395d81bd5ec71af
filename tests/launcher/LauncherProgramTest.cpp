#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/webtask/support/ProgramRun.h"

namespace {

using qk::test::ProgramRun;
using qk::test::Sandbox;

// The built launcher, copied into sandbox folders: it looks for the main
// program beside its own copy. The main program is a script that records how
// it was started, and waits for the test's signal, so a launcher that waited
// for it would hang.
class LauncherProgramTest : public qk::test::SandboxTest {
protected:
    void SetUp() override {
        const std::string sandbox = m_sandbox.path();
        std::string lower = sandbox + "/";
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (lower.find("/temp/") != std::string::npos || lower.rfind("/var/tmp/", 0) == 0) {
            GTEST_SKIP() << "the sandbox itself lies in a temporary folder the launcher refuses: " << sandbox;
        }
    }

    // The launcher's copy in that sandbox folder.
    std::string install(const std::string& folder) {
        std::string target = m_sandbox.file(folder + "/launcher");
        std::filesystem::create_directories(m_sandbox.file(folder));
        std::filesystem::copy_file(QK_LAUNCHER_PROGRAM, target);
        return target;
    }
    // A main program that writes its arguments, its folder and whether it
    // leads a session of its own, once the go file exists.
    void fakeProgram(const std::string& folder, int mode = 0755) {
        m_sandbox.write(
            folder + "/.zolv/ZOLV",
            "#!/bin/sh\nexec >/dev/null 2>&1\n"
            "while [ ! -e '" +
                goFile() +
                "' ]; do sleep 0.02; done\n"
                "sid=$(cut -d' ' -f6 /proc/$$/stat)\n"
                "printf '%s\\n' \"$0\" \"$#\" \"$(pwd)\" \"$([ \"$sid\" = $$ ] && echo leader)\" > '" +
                recordFile() + ".part'\nmv '" + recordFile() + ".part' '" + recordFile() + "'\n",
            mode);
    }
    std::string goFile() const { return m_sandbox.file("go"); }
    std::string recordFile() const { return m_sandbox.file("started.txt"); }
    ProgramRun launch(const std::string& launcher, std::vector<std::pair<std::string, std::string>> env = {
                                                       {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}) {
        env.emplace_back("TMPDIR", m_sandbox.file("elsewhere"));
        return qk::test::runProgram(launcher, {}, env, 20000);
    }
};

TEST_F(LauncherProgramTest, StartsTheProgramDetachedAndReturnsAtOnce) {
    const std::string folder = "Games dir/我的 世界";
    const std::string launcher = install(folder);
    fakeProgram(folder);
    const ProgramRun run = launch(launcher);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The launcher has ended while the program still waits.
    EXPECT_FALSE(std::filesystem::exists(recordFile()));
    m_sandbox.write("go", "");
    ASSERT_TRUE(qk::test::waitFor([this] { return std::filesystem::exists(recordFile()); }));
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(qk::test::outputLines(Sandbox::read(recordFile())),
              (std::vector<std::string>{m_sandbox.file(folder + "/.zolv/ZOLV"), "0", here, "leader"}));
}

TEST_F(LauncherProgramTest, FailuresEndWithTheirCodeAndSayWhy) {
    struct Case {
        const char* what;
        const char* folder;
        int mode;
        int code;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"run from a Temp folder", "Downloads/TEMP/zolv", 0755, 2, "提示: 提示：请先解压全部文件再运行。\n"},
        {"no program", "empty", 0, 3, "文件不全: Quorvik文件\".zolv/ZOLV\"可能已被删除。\n请重新下载。\n"},
        {"a program that cannot run", "broken", 0644, 4, "启动失败: Quorvik文件\".zolv/ZOLV\"未能启动\n"},
    };
    for (const Case& c : cases) {
        const std::string launcher = install(c.folder);
        if (c.mode != 0) {
            fakeProgram(c.folder, c.mode);
        }
        const ProgramRun run = launch(launcher);
        EXPECT_EQ(run.exitCode, c.code) << c.what;
        EXPECT_EQ(run.err, c.message) << c.what;
    }
    // None of them started anything.
    m_sandbox.write("go", "");
    EXPECT_FALSE(qk::test::waitFor([this] { return std::filesystem::exists(recordFile()); },
                                   std::chrono::milliseconds(300)));
}

// A display that cannot be opened costs the box, never the exit code or the
// line on standard error.
TEST_F(LauncherProgramTest, ADisplayThatCannotBeOpenedStillGivesTheCode) {
    const std::string launcher = install("empty");
    const ProgramRun run =
        launch(launcher, {{"DISPLAY", ":4242"}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err.rfind("文件不全: Quorvik文件", 0), 0u) << run.err;
}

} // namespace
