/*
 * Runs the launcher's decisions inside the test process, with the temporary folder and the start
 * function passed in, so no program is really started. run() notes in m_started each path the
 * launcher wants to start and answers with a chosen result. The tests then compare exit code,
 * message and noted starts, while files in the sandbox play the installed program.
 */
#include "launcher/Launcher.h"

#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::String;
using qk::test::toCoreString;
using qk::test::toUtf8;

class LauncherTest : public qk::test::SandboxTest {
protected:
    // A temporary folder elsewhere, so that the sandbox itself is none.
    std::string elsewhere() const { return m_sandbox.file("elsewhere"); }
    // An empty tempDir means elsewhere(), so a case is in the temporary folder only if it names
    // one. The record is cleared first and holds the starts of the latest call alone.
    Launcher::Outcome run(const std::string& launcherPath, bool startResult = true,
                          const std::string& tempDir = std::string()) {
        m_started.clear();
        return Launcher::run(toCoreString(launcherPath),
                             toCoreString(tempDir.empty() ? elsewhere() : tempDir),
                             [this, startResult](const String& program) {
                                 m_started.push_back(toUtf8(program));
                                 return startResult;
                             });
    }
    std::vector<std::string> m_started;
};

TEST_F(LauncherTest, TheProgramBesideItIsStartedByItsFullPath) {
    const std::string folder = m_sandbox.file("my games/世界");
    // An empty file is enough, since the callback takes the place of the real start.
    m_sandbox.write("my games/世界/.zolv/ZOLV", "", 0755);
    const Launcher::Outcome outcome = run(folder + "/launcher");
    EXPECT_EQ(outcome.exitCode, Launcher::STARTED);
    EXPECT_TRUE(outcome.message.text.isEmpty());
    EXPECT_EQ(m_started, std::vector<std::string>{folder + "/.zolv/ZOLV"});
    EXPECT_EQ(toUtf8(Launcher::target(toCoreString(folder + "/launcher"))), folder + "/.zolv/ZOLV");
    // In the root folder the result must not begin with a doubled slash.
    EXPECT_EQ(toUtf8(Launcher::target(String(u"/launcher"))), "/.zolv/ZOLV");
}

// Each failure has its code, its box and no start.
TEST_F(LauncherTest, FailuresHaveTheirCodeAndMessage) {
    struct Case {
        const char* what;
        std::string launcher;
        bool startResult;
        std::string tempDir;
        int code;
        const char* text;
        const char* caption;
        Launcher::Icon icon;
        // Also true for a failed start, which only the callback can report.
        bool startTried;
    };
    // The program exists in both folders, so the temporary-folder cases cannot pass merely because
    // a file is absent.
    m_sandbox.write("ok/.zolv/ZOLV", "", 0755);
    m_sandbox.write("Downloads/Temp/zolv/.zolv/ZOLV", "", 0755);
    // mkdir makes one level at a time, so parents come first. The last call puts a folder where
    // the program file belongs: a check for mere existence would accept it.
    ASSERT_EQ(mkdir(m_sandbox.file("folder").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(m_sandbox.file("folder/.zolv").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(m_sandbox.file("folder/.zolv/ZOLV").c_str(), 0700), 0);
    const char* tempText = "提示：请先解压全部文件再运行。";
    const char* missingText = "Quorvik文件\".zolv/ZOLV\"可能已被删除。\n请重新下载。";
    const std::vector<Case> cases = {
        {"a Temp folder in the path, the program there", m_sandbox.file("Downloads/Temp/zolv/launcher"), true,
         "", Launcher::TEMPORARY_FOLDER, tempText, "提示", Launcher::Icon::INFORMATION, false},
        {"in $TMPDIR", m_sandbox.file("ok/launcher"), true, m_sandbox.path(), Launcher::TEMPORARY_FOLDER,
         tempText, "提示", Launcher::Icon::INFORMATION, false},
        {"no program", m_sandbox.file("none/launcher"), true, "", Launcher::MISSING, missingText, "文件不全",
         Launcher::Icon::ERROR, false},
        {"a folder in its place", m_sandbox.file("folder/launcher"), true, "", Launcher::MISSING, missingText,
         "文件不全", Launcher::Icon::ERROR, false},
        {"the start fails", m_sandbox.file("ok/launcher"), false, "", Launcher::START_FAILED,
         "Quorvik文件\".zolv/ZOLV\"未能启动", "启动失败", Launcher::Icon::ERROR, true},
        // "temp" as the last part of the path has no separator after it.
        {"a launcher named temp", m_sandbox.file("ok/temp"), true, "", Launcher::STARTED, "", "",
         Launcher::Icon::INFORMATION, true},
    };
    for (const Case& c : cases) {
        const Launcher::Outcome outcome = run(c.launcher, c.startResult, c.tempDir);
        EXPECT_EQ(outcome.exitCode, c.code) << c.what;
        EXPECT_EQ(toUtf8(outcome.message.text), c.text) << c.what;
        EXPECT_EQ(toUtf8(outcome.message.caption), c.caption) << c.what;
        EXPECT_EQ(outcome.message.icon, c.icon) << c.what;
        // Shows that a refused launch stops before the callback, which the exit code alone would
        // not prove.
        EXPECT_EQ(m_started.size(), c.startTried ? 1u : 0u) << c.what;
    }
}

} // namespace
