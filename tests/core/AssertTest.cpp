/*
 * Tests a failed assertion, which ends the process, by letting it happen elsewhere. The fixture
 * copies a helper program into a sandbox, run() starts it and collects its exit status and
 * standard output, and the tests compare the log left beside it with blocks built by block() after
 * maskTimes() has hidden the clock. Death tests cover the macro and raise() in a forked or re-run
 * child. The last tests call handlers that return, so they can run in this process.
 */
#include "core/Assert.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "core/String.h"
#include "core/platform/CodePage.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace qk::core {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status = -1; // exit status, -1 when the child did not exit normally
    std::string out;
};

// Runs a private copy of the assertion tool in the sandbox, so that its
// assert.log is this test's alone even under ctest -j.
class AssertTest : public qk::test::SandboxTest {
protected:
    void SetUp() override {
        fs::path tool = fs::path(qk::test::binaryDir()) / "core" / "tools" / "qk_assert_tool";
        // ASSERT_TRUE leaves SetUp() at once, so no copy is tried when the tool is not there.
        ASSERT_TRUE(fs::exists(tool)) << tool;
        m_tool = m_sandbox.file("qk_assert_tool");
        fs::copy_file(tool, m_tool);
        m_log = m_sandbox.file("assert.log");
    }

    ToolRun run(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
        ToolRun result;
        int pipeFds[2];
        // Close-on-exec keeps both pipe ends out of the child. The duplicate made on descriptor 1
        // does not inherit the flag and stays open.
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe";
            return result;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        std::vector<std::string> argStore = {m_tool};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers are taken only once argStore is complete, as growing it could move the
        // strings they point into.
        for (auto& a : argStore) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        // The extra variables go before the inherited ones, so a lookup that stops at the first
        // match finds them.
        std::vector<std::string> envStore = extraEnv;
        for (char** e = environ; *e != nullptr; ++e) {
            envStore.emplace_back(*e);
        }
        std::vector<char*> envp;
        for (auto& e : envStore) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        pid_t pid = -1;
        int rc = posix_spawn(&pid, m_tool.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its writing end, or the read below would never see the end of the
        // output.
        close(pipeFds[1]);
        if (rc != 0) {
            close(pipeFds[0]);
            ADD_FAILURE() << "spawn: " << rc;
            return result;
        }
        // Reads until the child closes its end; a hang fails after 20 s.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        char buffer[4096];
        for (;;) {
            pollfd p{pipeFds[0], POLLIN, 0};
            // Waits in slices of 100 ms, so that a silent child is still measured against the
            // deadline.
            int ready = poll(&p, 1, 100);
            if (ready > 0) {
                ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
                if (n <= 0) {
                    break;
                }
                result.out.append(buffer, static_cast<std::size_t>(n));
            } else if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                ADD_FAILURE() << "tool hung";
                // Leaves only the loop: the killed child is still reaped below, and its status
                // becomes -1.
                break;
            }
        }
        close(pipeFds[0]);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    std::string log() const { return fs::exists(m_log) ? qk::test::Sandbox::read(m_log) : std::string(); }

    std::string m_tool;
    std::string m_log;
};

// One block as the file handler writes it, with "T" for the time.
std::string block(const std::string& file, const std::string& line, const std::string& report) {
    // Compared byte for byte, so the wording, the CRLF line ends and the closing blank line must
    // all match what the handler writes.
    return "Program assert lunched.\r\n- Time:   T\r\n- File:   " + file + "\r\n- Line:   " + line +
           "\r\n- Report: " + report + "\r\n\r\n";
}

// The log with each time checked for its "YYYY-MM-DD HH:MM:SS" shape and
// replaced by "T".
std::string maskTimes(std::string log) {
    const std::string label = "- Time:   ";
    const std::string shape = "dddd-dd-dd dd:dd:dd";
    for (std::size_t at = log.find(label); at != std::string::npos; at = log.find(label, at + 1)) {
        std::size_t start = at + label.size();
        // The length is checked first, so a log cut off within a time is not read past its end.
        bool good = log.size() >= start + shape.size();
        for (std::size_t i = 0; good && i < shape.size(); ++i) {
            char c = log[start + i];
            good = shape[i] == 'd' ? (c >= '0' && c <= '9') : c == shape[i];
        }
        // A malformed time stays as it is, and the caller's comparison with "T" then fails.
        if (good) {
            log.replace(start, shape.size(), "T");
        }
    }
    return log;
}

TEST_F(AssertTest, FailedAssertionAppendsOneBlockAndExitsWithMinusOne) {
    ToolRun r = run({"assert"});
    // An exit with -1 is seen as 255, because only the low eight bits reach the parent.
    EXPECT_EQ(255, r.status);
    // The tool prints the line of its assertion.
    EXPECT_EQ(block("tests/core/tools/qk_assert_tool.cpp", r.out, "argc < 0"), maskTimes(log()));
}

TEST_F(AssertTest, RunsAppendAndNeverTruncate) {
    m_sandbox.write("assert.log", "earlier\r\n");
    EXPECT_EQ(255, run({"raise", "a == b", "lang/Thread", "12"}).status);
    EXPECT_EQ(255, run({"raise", "m_sem.signal()", "/elsewhere/x.cpp", "-1"}).status);
    // The earlier text has to survive both runs, and each run adds its block after it. A line of
    // -1 is logged as it stands.
    EXPECT_EQ("earlier\r\n" + block("lang/Thread", "12", "a == b") +
                  block("/elsewhere/x.cpp", "-1", "m_sem.signal()"),
              maskTimes(log()));
}

TEST_F(AssertTest, TextsComeFromTheAnsiCodePageAndAreLoggedAsUtf8) {
    EXPECT_EQ(255, run({"gbk"}).status);
    // The three bytes are the UTF-8 form of U+4E2D, expected in the file name as well as in the
    // report.
    EXPECT_EQ(block("\xE4\xB8\xAD.cpp", "7", "\xE4\xB8\xAD == 0"), maskTimes(log()));
    EXPECT_NE(0, log().compare(0, 3, "\xEF\xBB\xBF")); // no byte-order mark
}

TEST_F(AssertTest, UnwritableLogStillEndsTheProcess) {
    // A folder in the log's place refuses the append for every user, root too.
    fs::create_directory(m_log);
    ToolRun r = run({"assert"});
    EXPECT_EQ(255, r.status);
    // The folder must not have gained a file as a substitute log.
    EXPECT_TRUE(fs::is_empty(m_log));
}

TEST_F(AssertTest, UnwritableFolderStillEndsTheProcess) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes anywhere; the test above covers the refused write";
    }
    // Without write permission on the folder, the log cannot be created.
    ASSERT_EQ(0, chmod(m_sandbox.path().c_str(), 0555));
    ToolRun r = run({"assert"});
    // Permission is restored before the checks, so the sandbox can be cleaned up even if one of
    // them fails.
    chmod(m_sandbox.path().c_str(), 0755);
    EXPECT_EQ(255, r.status);
    EXPECT_FALSE(fs::exists(m_log));
}

TEST_F(AssertTest, InstalledHandlerReplacesTheFileAndStdoutIsFlushed) {
    ToolRun r = run({"handler"});
    EXPECT_EQ(255, r.status);
    EXPECT_EQ("custom <r\xE4\xB8\xAD> <f> <-1>", r.out);
    // With its own handler installed, the tool must not write the log as well.
    EXPECT_FALSE(fs::exists(m_log));
}

TEST_F(AssertTest, NoExitHandlerOrStaticDestructorRuns) {
    ToolRun r = run({"hooks"});
    EXPECT_EQ(255, r.status);
    // Exact equality works both ways: buffered text must not be lost, and nothing further may be
    // printed on the way out.
    EXPECT_EQ("pending output", r.out);
}

TEST_F(AssertTest, AssertionInAStaticInitialiserUsesTheFileHandler) {
    ToolRun r = run({}, {"QK_ASSERT_TOOL_STATIC=1"});
    EXPECT_EQ(255, r.status);
    EXPECT_EQ(block("tests/core/tools/qk_assert_tool.cpp", r.out, "flag == nullptr"), maskTimes(log()));
}

TEST_F(AssertTest, ThreadsFailingTogetherWriteWholeBlocks) {
    ToolRun r = run({"threads"});
    EXPECT_EQ(255, r.status);
    std::string one = block("threads", "-1", "thread failed");
    std::string written = maskTimes(log());
    // The process may end before a second thread gets to write, so one block or two are both
    // right, but never a torn or mixed one.
    EXPECT_TRUE(written == one || written == one + one) << written;
}

// In-process death tests: the child installs a handler that only prints, so
// nothing is written beside the test binary.
void stderrHandler(const String& report, const String& file, int line) {
    // The byte copies are named variables so that they outlive the fprintf() that reads from them.
    Binary r = report.toBinary();
    Binary f = file.toBinary();
    std::fprintf(stderr, "report=[%s] file=[%s] line=[%d]\n", r.data(), f.data(), line);
}

TEST(AssertDeathTest, QkAssertReportsTheExpressionAndExitsWith255) {
    // The handler is set inside the statement, which runs in the child, so this process keeps its
    // own. The line number is matched by pattern, as edits to this file move it.
    EXPECT_EXIT(
        {
            Assert::setHandler(&stderrHandler, nullptr);
            int two = 2;
            QK_ASSERT(two + 2 == 5);
        },
        ::testing::ExitedWithCode(255),
        "report=\\[two \\+ 2 == 5\\] file=\\[tests/core/AssertTest\\.cpp\\] line=\\[[0-9]+\\]");
}

TEST(AssertDeathTest, RaiseWithStringsPassesThemOn) {
    // Called directly, raise() hands over the file text unchanged, leading dots included, and -1
    // as the line.
    EXPECT_EXIT(
        {
            Assert::setHandler(&stderrHandler, nullptr);
            Assert::raise(String(u"m_queue.pop(pvalue)"), String(u"../core/lang/AtomicQueue"), -1);
        },
        ::testing::ExitedWithCode(255),
        "report=\\[m_queue\\.pop\\(pvalue\\)\\] file=\\[\\.\\./core/lang/AtomicQueue\\] line=\\[-1\\]");
}

TEST_F(AssertTest, TrueExpressionIsEvaluatedOnceAndReturns) {
    int calls = 0;
    // The expression has a side effect, so a macro that evaluated it twice would leave calls at 2.
    auto check = [&] { return ++calls == 1; };
    QK_ASSERT(check());
    EXPECT_EQ(1, calls);
}

TEST_F(AssertTest, ConsoleHandlerPrintsTheBlockInTheOemCodePage) {
    platform::setLegacyCharset("GBK");
    ::testing::internal::CaptureStdout();
    Assert::consoleHandler(String(u"\u4E2D == 0"), String(u"lang/Thread"), -1);
    std::string out = ::testing::internal::GetCapturedStdout();
    // The charset is global to the process, so it is put back before anything is compared.
    platform::setLegacyCharset(nullptr);
    // D6 D0 is U+4E2D in GBK, so the console text follows the charset set above, unlike the log,
    // which is UTF-8.
    EXPECT_EQ(block("lang/Thread", "-1", "\xD6\xD0 == 0"), maskTimes(out));
}

TEST_F(AssertTest, NullHandlerIsRefused) {
    Assert::Handler old = nullptr;
    EXPECT_FALSE(Assert::setHandler(nullptr, &old));
    // A refused call leaves the output argument untouched.
    EXPECT_EQ(nullptr, old);
    // Installing the file handler again reports what was there.
    EXPECT_TRUE(Assert::setHandler(&Assert::fileHandler, &old));
    // Also shows that the refused null did not displace the handler in force.
    EXPECT_EQ(&Assert::fileHandler, old);
    // The caller may pass null when the previous handler is of no interest.
    EXPECT_TRUE(Assert::setHandler(&Assert::fileHandler, nullptr));
}

} // namespace
} // namespace qk::core
