/*
 * Starts real child processes and checks what they receive and how they end: arguments, folder,
 * streams, descriptors, signals and exit codes. A child's view comes back through its exit code, a
 * pipe or a file in the sandbox, often printed by the helper program that probe() names. Waiting
 * is done by polling with a limit, so a child that hangs fails the test instead of stopping the
 * run. Where a test reads a child's output from a pipe, it must first drop its own copy of the
 * writing end, or the pipe never ends.
 */
#include "core/lang/Process.h"

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../ScopedEnv.h"
#include "../io/TestPipe.h"
#include "core/Binary.h"
#include "core/System.h"
#include "core/io/AnonymousPipe.h"
#include "core/io/AnonymousPipeInputStream.h"
#include "core/io/AnonymousPipeOutputStream.h"
#include "core/io/RandomAccessFile.h"
#include "core/lang/ProcessStartInfo.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::AnonymousPipeInputStream;
using qk::core::Binary;
using qk::core::Process;
using qk::core::ProcessStartInfo;
using qk::test::ScopedEnv;
using qk::test::TestPipe;
using qk::test::toBytes;
using qk::test::toCoreBinary;
using qk::test::toCoreString;

using namespace std::chrono_literals;

// Everything the pipe carries until its writers are gone; a hang fails.
std::string drain(AnonymousPipeInputStream& in) {
    // The inner loop reads only when isEmpty says no, so this never blocks and waitFor keeps
    // control of the time. Once the last writer is gone, isEmpty stays false, the next read fails
    // and closes the stream, and isOpen ends both loops.
    std::string all;
    Binary chunk;
    bool ended = qk::test::waitFor([&] {
        while (in.isOpen() && !in.isEmpty()) {
            if (in.read(&chunk, 4096)) {
                all += toBytes(chunk);
            }
        }
        return !in.isOpen();
    });
    EXPECT_TRUE(ended) << "the pipe never ended; got so far: " << all;
    return all;
}

bool ends(Process& process) {
    return qk::test::waitFor([&] { return !process.isRunning(); });
}

bool gone(int pid) {
    // An ended child keeps its /proc entry until its parent reaps it, so a vanished entry proves
    // the reaping and not just the exit.
    std::string entry = "/proc/" + std::to_string(pid);
    return qk::test::waitFor([&] { return access(entry.c_str(), F_OK) != 0; });
}

std::string linkOf(const std::string& path) {
    char buffer[4096] = {};
    // readlink adds no terminating zero, so the string is built from the returned length. A
    // failure gives an empty string.
    ssize_t n = readlink(path.c_str(), buffer, sizeof(buffer) - 1);
    return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

std::string probe() {
    return qk::test::binaryDir() + "/core/tools/qk_child_probe";
}

// Changes the current folder for one scope. The folder belongs to the whole process, so no other
// thread may depend on it meanwhile.
class ScopedCurrentFolder {
public:
    // The old folder is saved in the initialiser, before the body moves away from it.
    explicit ScopedCurrentFolder(const std::string& path) : m_old(qk::core::System::currentDirectory()) {
        EXPECT_TRUE(qk::core::System::setCurrentDirectory(toCoreString(path)));
    }
    ~ScopedCurrentFolder() { qk::core::System::setCurrentDirectory(m_old); }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    qk::core::String m_old;
};

class ProcessTest : public qk::test::SandboxTest {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a missing helper is
        // reported once and clearly.
        ASSERT_EQ(access(probe().c_str(), X_OK), 0) << "helper program missing: " << probe();
    }

    // Output of a child whose standard output goes to a pipe.
    std::string outputOf(ProcessStartInfo info) {
        TestPipe pipe;
        info.redirectOutput = true;
        info.stdOutput = pipe.out.get();
        Process process;
        EXPECT_TRUE(process.start(info)) << qk::test::toUtf8(info.commandLine);
        // The child holds its own copy of the writer. Ours must go before drain, which waits until
        // no writer is left.
        pipe.out.reset();
        // The output is read before waiting for the end: a child with more output than the pipe
        // holds would block until somebody reads.
        std::string all = drain(*pipe.in);
        EXPECT_TRUE(ends(process));
        return all;
    }
    std::string outputOf(const std::string& commandLine) {
        ProcessStartInfo info;
        info.commandLine = toCoreString(commandLine);
        return outputOf(info);
    }
    std::string script(const std::string& name, const std::string& body) const {
        return m_sandbox.write(name, "#!/bin/sh\n" + body + "\n", 0755);
    }
};

TEST_F(ProcessTest, FreshObjectHoldsNothing) {
    Process process;
    EXPECT_FALSE(process.isStarted());
    EXPECT_FALSE(process.isRunning());
    EXPECT_EQ(process.pid(), -1);
    EXPECT_EQ(process.exitCode(), 0);
    // There is no child here, so kill must do nothing. Passing the pid of -1 on to the system
    // would signal every process we are allowed to reach.
    process.kill();
    process.closeHandles();
    EXPECT_EQ(process.pid(), -1);
}

TEST_F(ProcessTest, ExitCodes) {
    struct Case {
        const char* command;
        int code;
    };
    // The last shell ends itself by a signal, and the bare signal number, 15, is expected as the
    // code, without the 128 that shells add.
    const std::vector<Case> cases = {
        {"exit 0", 0}, {"exit 2", 2}, {"exit 102", 102}, {"kill -TERM $$", SIGTERM}};
    for (const Case& c : cases) {
        Process process;
        ASSERT_TRUE(process.start(toCoreString(std::string("/bin/sh -c \"") + c.command + "\"")))
            << c.command;
        EXPECT_TRUE(process.isStarted());
        EXPECT_GT(process.pid(), 0);
        ASSERT_TRUE(ends(process)) << c.command;
        EXPECT_EQ(process.exitCode(), c.code) << c.command;
        // The system hands out an ended child's status once, so a second query must be answered
        // from a stored value.
        EXPECT_EQ(process.exitCode(), c.code) << "the status is kept";
    }
}

TEST_F(ProcessTest, KillGivesNine) {
    Process process;
    ASSERT_TRUE(process.start(toCoreString("/bin/sleep 30")));
    EXPECT_TRUE(process.isRunning());
    EXPECT_EQ(process.exitCode(), Process::STILL_ACTIVE);
    process.kill();
    ASSERT_TRUE(ends(process));
    // 9 is the number of SIGKILL. A second kill must not disturb the stored code.
    EXPECT_EQ(process.exitCode(), 9);
    process.kill();
    EXPECT_EQ(process.exitCode(), 9);
    EXPECT_TRUE(process.isStarted());
}

TEST_F(ProcessTest, SecondStartWaitsForCloseHandles) {
    Process process;
    ASSERT_TRUE(process.start(toCoreString("/bin/sh -c \"exit 3\"")));
    ASSERT_TRUE(ends(process));
    // An ended child still occupies the object, so a new start is refused and code 3 stays
    // readable until closeHandles.
    EXPECT_FALSE(process.start(toCoreString("/bin/sh -c \"exit 4\"")));
    EXPECT_EQ(process.exitCode(), 3);
    process.closeHandles();
    EXPECT_FALSE(process.isStarted());
    EXPECT_EQ(process.exitCode(), 0);
    ASSERT_TRUE(process.start(toCoreString("/bin/sh -c \"exit 4\"")));
    ASSERT_TRUE(ends(process));
    EXPECT_EQ(process.exitCode(), 4);
}

TEST_F(ProcessTest, CommandLineLengthLimit) {
    // The program and its blank take 10 characters, so 65524 letters make a line of 65534, the
    // longest accepted; the refused line below has one more.
    std::string program = "/bin/true ";
    Process accepted;
    EXPECT_TRUE(accepted.start(toCoreString(program + std::string(65534 - program.size(), 'a'))));
    EXPECT_TRUE(ends(accepted));
    Process refused;
    EXPECT_FALSE(refused.start(toCoreString(program + std::string(65535 - program.size(), 'a'))));
    EXPECT_FALSE(refused.isStarted());
    // The same limit for an explicit argument list (units plus one blank
    // between each two).
    ProcessStartInfo info;
    info.arguments.append(toCoreString("/bin/true"));
    // "/bin/true" is 9 units and the blank counted between the two arguments is 1, hence the 10:
    // together with the letters that is 65534 again. The unit appended later tips it over.
    info.arguments.append(toCoreString(std::string(65534 - 10, 'b')));
    Process listAccepted;
    EXPECT_TRUE(listAccepted.start(info));
    EXPECT_TRUE(ends(listAccepted));
    info.arguments[1].append(u'b');
    Process listRefused;
    EXPECT_FALSE(listRefused.start(info));
}

TEST_F(ProcessTest, FailedStartsHoldNothing) {
    // A folder with mode 0755 has its execute bits set, so looking at those bits alone would not
    // refuse it as a program.
    ASSERT_EQ(mkdir(m_sandbox.file("folder").c_str(), 0755), 0);
    m_sandbox.write("not-executable", "#!/bin/sh\n", 0644);
    struct Case {
        std::string commandLine;
        std::string workingDirectory;
    };
    // The first three have no program name, the next four name something that cannot be run or
    // found, and the last has a good program but no folder to run in. Each failure must reach the
    // caller as a false from start, not as a child that ends early.
    const std::vector<Case> cases = {
        {"", ""},
        {"   ", ""},
        {"\"\" x", ""},
        {m_sandbox.file("missing-program"), ""},
        {m_sandbox.file("not-executable"), ""},
        {m_sandbox.file("folder"), ""},
        {"qk-no-such-program-anywhere", ""},
        {"/bin/true", m_sandbox.file("missing-folder")},
    };
    for (const Case& c : cases) {
        ProcessStartInfo info;
        info.commandLine = toCoreString(c.commandLine);
        info.workingDirectory = toCoreString(c.workingDirectory);
        Process process;
        EXPECT_FALSE(process.start(info)) << c.commandLine << " in " << c.workingDirectory;
        EXPECT_FALSE(process.isStarted());
        EXPECT_EQ(process.pid(), -1);
    }
}

TEST_F(ProcessTest, BareNamesAreSearchedOnPathOnly) {
    // The two scripts differ only in their exit code: 7 for the one in bin, 8 for the one in the
    // current folder. No case expects 8, so a lookup in the current folder shows up at once.
    script("bin/qk-probe-here", "exit 7");
    script("qk-probe-here", "exit 8");
    ScopedCurrentFolder here(m_sandbox.path());
    struct Case {
        std::string path;
        int code; // -1: the start fails
    };
    // The current folder is the sandbox, so ".", "bin" and the empty entry before a leading colon
    // would each lead to a script if they were honoured. They are expected to find nothing; only
    // absolute entries count, and a missing folder is passed over.
    const std::vector<Case> cases = {
        {"/usr/bin:/bin", -1},
        {".:bin", -1},
        {":/usr/bin", -1},
        {m_sandbox.file("bin"), 7},
        {"/nonexistent:" + m_sandbox.file("bin"), 7},
    };
    for (const Case& c : cases) {
        // PATH is set before the start and put back at the end of each round. The scripts name
        // /bin/sh in full and use only a built-in command, so they run without /bin on PATH.
        ScopedEnv path("PATH", c.path);
        Process process;
        bool started = process.start(toCoreString("qk-probe-here"));
        EXPECT_EQ(started, c.code >= 0) << "PATH=" << c.path;
        if (started) {
            ASSERT_TRUE(ends(process));
            EXPECT_EQ(process.exitCode(), c.code) << "PATH=" << c.path;
        }
    }
}

TEST_F(ProcessTest, RelativeProgramIsTakenFromOurFolder) {
    script("bin/where.sh", "pwd > where.txt");
    ASSERT_EQ(mkdir(m_sandbox.file("work").c_str(), 0755), 0);
    ScopedCurrentFolder here(m_sandbox.path());
    ProcessStartInfo info;
    // The backslash is taken as a folder separator. The work folder has no bin of its own, so
    // looking the program up after moving there would fail.
    info.commandLine = toCoreString("bin\\where.sh");
    info.workingDirectory = toCoreString(m_sandbox.file("work"));
    Process process;
    ASSERT_TRUE(process.start(info));
    ASSERT_TRUE(ends(process));
    EXPECT_EQ(process.exitCode(), 0);
    // where.txt is written by a relative name, so finding it under work shows that the child did
    // run there.
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("work/where.txt")), m_sandbox.file("work") + "\n");
}

TEST_F(ProcessTest, WorkingFolder) {
    ASSERT_EQ(mkdir(m_sandbox.file("sub").c_str(), 0755), 0);
    ProcessStartInfo info;
    info.commandLine = toCoreString("\"" + probe() + "\" cwd");
    // Mixed separators and a trailing slash must still lead to the plain folder path that the
    // child reports.
    info.workingDirectory = toCoreString(m_sandbox.path() + "\\sub/");
    EXPECT_EQ(outputOf(info), m_sandbox.file("sub") + "\n");
    // An empty working directory leaves the child in our current folder.
    info.workingDirectory = qk::core::String();
    EXPECT_EQ(outputOf(info), qk::test::toUtf8(qk::core::System::currentDirectory()) + "\n");
}

TEST_F(ProcessTest, ArgumentsFromTheCommandLine) {
    // Quotes group blanks and are dropped, even inside a word, so e"f g" arrives as "ef g". An
    // empty pair gives an empty argument, a run of blanks and tabs separates once, and the
    // backslash in c\d stays. The word args picks the helper's mode and is not printed back.
    std::string line = "\"" + probe() + "\" args \"a b\" \"\" c\\d  \t e\"f g\"";
    EXPECT_EQ(outputOf(line), "<a b>\n<>\n<c\\d>\n<ef g>\n");
}

TEST_F(ProcessTest, ExplicitArgumentsPassUnsplit) {
    ProcessStartInfo info;
    // With a list, the first entry is the program and no command line is given. Nothing is split
    // or unquoted: "q" keeps its quotes, and the empty argument stays in its place.
    info.arguments.append(toCoreString(probe()));
    for (const char* argument : {"args", "a b", "\"q\"", "", "back\\slash", "数据"}) {
        info.arguments.append(toCoreString(argument));
    }
    EXPECT_EQ(outputOf(info), "<a b>\n<\"q\">\n<>\n<back\\slash>\n<数据>\n");
}

TEST_F(ProcessTest, InputAndOutputThroughPipes) {
    TestPipe input;
    TestPipe output;
    ProcessStartInfo info;
    info.commandLine = toCoreString("/bin/sh -c \"read line; echo got:$line\"");
    info.redirectInput = true;
    info.stdInput = input.in.get();
    info.redirectOutput = true;
    info.stdOutput = output.out.get();
    Process process;
    ASSERT_TRUE(process.start(info));
    // Both child-side ends are dropped here. Keeping our writer would leave the output without an
    // end, and keeping our reader would hide that the child had gone.
    input.in.reset();
    output.out.reset();
    // The shell's read waits for a whole line, so the newline is needed to let the child go on.
    EXPECT_TRUE(input.out->write(toCoreBinary("hello\n")));
    EXPECT_EQ(drain(*output.in), "got:hello\n");
    ASSERT_TRUE(ends(process));
    EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(ProcessTest, OutputAndErrorShareOnePipe) {
    TestPipe output;
    ProcessStartInfo info;
    info.commandLine = toCoreString("/bin/sh -c \"echo out; echo err 1>&2; echo out2\"");
    // Hidden mode alone sends the streams to /dev/null, as the table in
    // StreamsThatAreNotGivenAnObject shows. Given objects must win over it.
    info.useShowMode = true;
    info.showMode = ProcessStartInfo::HIDDEN;
    info.redirectOutput = true;
    info.stdOutput = output.out.get();
    info.redirectError = true;
    info.stdError = output.out.get();
    Process process;
    ASSERT_TRUE(process.start(info));
    output.out.reset();
    // Both streams lead to one pipe and the shell writes its lines one after another, so their
    // order is kept.
    EXPECT_EQ(drain(*output.in), "out\nerr\nout2\n");
    EXPECT_TRUE(ends(process));
}

TEST_F(ProcessTest, ErrorIntoAFile) {
    using qk::core::RandomAccessFile;
    RandomAccessFile file(toCoreString(m_sandbox.file("err.txt")), RandomAccessFile::OpenMode::OPEN_ALWAYS,
                          RandomAccessFile::Access::WRITE, RandomAccessFile::Share::READ);
    ASSERT_TRUE(file.isOpen());
    ProcessStartInfo info;
    info.commandLine = toCoreString("/bin/sh -c \"echo oops 1>&2; echo fine\"");
    info.redirectError = true;
    info.stdError = &file;
    info.redirectOutput = true; // no object: /dev/null
    Process process;
    ASSERT_TRUE(process.start(info));
    ASSERT_TRUE(ends(process));
    EXPECT_EQ(process.exitCode(), 0);
    // Only the error line is in the file; "fine" went to standard output and so to /dev/null.
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("err.txt")), "oops\n");
}

TEST_F(ProcessTest, StreamsThatAreNotGivenAnObject) {
    // What the child's descriptors 0-2 are: /dev/null or the same as ours.
    struct Case {
        const char* what;
        bool redirectIn, redirectOut, redirectErr, useShowMode;
        int showMode;
        const char* expected; // per stream: n = /dev/null, o = ours
    };
    const std::vector<Case> cases = {
        {"plain", false, false, false, false, 0, "ooo"},
        {"hidden", false, false, false, true, ProcessStartInfo::HIDDEN, "nnn"},
        {"hidden value without useShowMode", false, false, false, false, ProcessStartInfo::HIDDEN, "ooo"},
        {"minimised", false, false, false, true, ProcessStartInfo::MINIMIZED, "ooo"},
        {"output redirected without object", false, true, false, false, 0, "ono"},
        {"all redirected without object", true, true, true, false, 0, "nnn"},
    };
    // Our own streams depend on how the tests are run, so their targets are looked up rather than
    // assumed.
    std::string ours[3];
    for (int fd = 0; fd < 3; ++fd) {
        ours[fd] = linkOf("/proc/self/fd/" + std::to_string(fd));
    }
    // The helper reports into a file because its standard output is itself under test. All rounds
    // share the file, so each report has to replace the last.
    std::string report = m_sandbox.file("fds.txt");
    for (const Case& c : cases) {
        ProcessStartInfo info;
        info.commandLine = toCoreString("\"" + probe() + "\" links \"" + report + "\"");
        info.redirectInput = c.redirectIn;
        info.redirectOutput = c.redirectOut;
        info.redirectError = c.redirectErr;
        info.useShowMode = c.useShowMode;
        info.showMode = c.showMode;
        Process process;
        ASSERT_TRUE(process.start(info)) << c.what;
        ASSERT_TRUE(ends(process)) << c.what;
        std::string expected;
        for (int fd = 0; fd < 3; ++fd) {
            // "ono", for example, expects our input, /dev/null for output and our error stream,
            // one line each.
            expected += (c.expected[fd] == 'n' ? std::string("/dev/null") : ours[fd]) + "\n";
        }
        EXPECT_EQ(qk::test::Sandbox::read(report), expected) << c.what;
    }
}

TEST_F(ProcessTest, ChildGetsOnlyTheStandardDescriptors) {
    using qk::core::RandomAccessFile;
    RandomAccessFile file(toCoreString(m_sandbox.file("open.txt")), RandomAccessFile::OpenMode::OPEN_ALWAYS,
                          RandomAccessFile::Access::READ_WRITE, RandomAccessFile::Share::NONE);
    TestPipe spare;
    // As a library might open one, without close-on-exec.
    int plain = open("/dev/null", O_RDONLY);
    // With a standard stream closed, open could return 0, 1 or 2, and the check below would prove
    // nothing.
    ASSERT_GE(plain, 3);
    // The file, both ends of the spare pipe and the plain descriptor are all open here, as is the
    // pipe that outputOf makes, yet the child may list only its three streams.
    EXPECT_EQ(outputOf("\"" + probe() + "\" fds"), "0\n1\n2\n");
    close(plain);
}

TEST_F(ProcessTest, ChildStartsWithDefaultSignals) {
    sigset_t block;
    sigset_t old;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    // A signal mask passes through fork and exec, so blocking SIGUSR1 here would reach the child
    // unless the start clears it.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &old), 0);
    std::string report = outputOf("\"" + probe() + "\" signals");
    // The mask is put back as soon as the child has reported, so the checks below and later tests
    // run with the old one.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    // SIGPIPE is ignored here but not in the child, and nothing is blocked.
    // Only the standard signals count: glibc keeps two real-time signals of
    // its own, which no program sets.
    auto maskOf = [&](const std::string& label) {
        std::string::size_type at = report.find(label);
        EXPECT_NE(at, std::string::npos) << label << " missing in " << report;
        // A missing label gives all bits set, which makes the comparisons below fail rather than
        // pass unnoticed.
        return at == std::string::npos ? ~0ULL : std::stoull(report.substr(at + label.size()), nullptr, 16);
    };
    // Signal n is bit n - 1 of the mask, so an ignored SIGPIPE, number 13, would show as 0x1000.
    const unsigned long long standard = 0x7fffffffULL; // signals 1 to 31
    EXPECT_EQ(maskOf("SigIgn:\t") & standard, 0u) << report;
    EXPECT_EQ(maskOf("SigBlk:\t") & standard, 0u) << report;
}

TEST_F(ProcessTest, NoZombieAfterCloseHandles) {
    Process quick;
    ASSERT_TRUE(quick.start(toCoreString("/bin/sh -c \"exit 0\"")));
    // The pid is taken first because closeHandles resets it to -1. This child may still be running
    // when it is let go, while the second one below is known to have ended.
    int quickPid = quick.pid();
    quick.closeHandles();
    EXPECT_EQ(quick.pid(), -1);
    EXPECT_TRUE(gone(quickPid)) << "a child let go of must still be reaped";

    Process ended;
    ASSERT_TRUE(ended.start(toCoreString("/bin/sh -c \"exit 0\"")));
    int endedPid = ended.pid();
    ASSERT_TRUE(ends(ended));
    ended.closeHandles();
    EXPECT_TRUE(gone(endedPid));
}

TEST_F(ProcessTest, LettingGoNeverKills) {
    std::string flag = m_sandbox.file("done.txt");
    int pids[2] = {-1, -1};
    {
        Process closed;
        // The pause makes the child outlive its Process object, so the text can only appear if
        // letting go did not kill it. Appending lets both children share one file.
        ASSERT_TRUE(closed.start(toCoreString("/bin/sh -c \"sleep 0.3; echo a >> " + flag + "\"")));
        pids[0] = closed.pid();
        closed.closeHandles();
        // This one is never closed by hand; its destructor at the end of the block does the
        // letting go.
        Process destroyed;
        ASSERT_TRUE(destroyed.start(toCoreString("/bin/sh -c \"sleep 0.3; echo b >> " + flag + "\"")));
        pids[1] = destroyed.pid();
    }
    // Each child adds a letter and a newline, so 4 bytes mean that both have finished writing.
    EXPECT_TRUE(qk::test::waitFor([&] { return qk::test::Sandbox::read(flag).size() == 4; }));
    EXPECT_TRUE(gone(pids[0]));
    EXPECT_TRUE(gone(pids[1]));
}

TEST_F(ProcessTest, WriteToAChildThatEndedFailsWithoutKillingUs) {
    TestPipe input;
    ProcessStartInfo info;
    info.commandLine = toCoreString("/bin/sh -c \"exit 0\"");
    info.redirectInput = true;
    info.stdInput = input.in.get();
    Process process;
    ASSERT_TRUE(process.start(info));
    // Were our copy of the reading end still open, the pipe would have a reader and the write
    // below would succeed.
    input.in.reset();
    ASSERT_TRUE(ends(process));
    EXPECT_FALSE(input.out->write(toCoreBinary("stop\r\n")));
    EXPECT_FALSE(input.out->isOpen());
}

// A child that is to end with us is made another way (by the long-lived
// thread that owns such children) but starts just as any other: its
// arguments, folder, streams, descriptors and signals, and the same failures.
TEST_F(ProcessTest, AChildThatEndsWithUsStartsAsAnyOther) {
    ASSERT_EQ(mkdir(m_sandbox.file("sub").c_str(), 0755), 0);
    const auto with = [](const std::string& commandLine) {
        ProcessStartInfo info;
        info.commandLine = toCoreString(commandLine);
        info.endWithParent = true;
        return info;
    };
    ProcessStartInfo inFolder = with("\"" + probe() + "\" cwd");
    inFolder.workingDirectory = toCoreString(m_sandbox.file("sub"));
    EXPECT_EQ(outputOf(inFolder), m_sandbox.file("sub") + "\n");
    EXPECT_EQ(outputOf(with("\"" + probe() + "\" args \"a b\" \"\" c")), "<a b>\n<>\n<c>\n");
    // A plain descriptor that a library left open stays ours.
    const int plain = open("/dev/null", O_RDONLY);
    ASSERT_GE(plain, 3);
    EXPECT_EQ(outputOf(with("\"" + probe() + "\" fds")), "0\n1\n2\n");
    close(plain);
    const std::string report = outputOf(with("\"" + probe() + "\" signals"));
    // All 16 digits must be zero here, so this covers the real-time signals as well, unlike the
    // masked check in ChildStartsWithDefaultSignals.
    EXPECT_NE(report.find("SigIgn:\t0000000000000000"), std::string::npos) << report;
    EXPECT_NE(report.find("SigBlk:\t0000000000000000"), std::string::npos) << report;

    TestPipe input;
    TestPipe output;
    ProcessStartInfo echo = with("/bin/sh -c \"read line; echo got:$line; echo err 1>&2\"");
    echo.redirectInput = true;
    echo.stdInput = input.in.get();
    echo.redirectOutput = true;
    echo.stdOutput = output.out.get();
    echo.redirectError = true;
    echo.stdError = output.out.get();
    Process process;
    ASSERT_TRUE(process.start(echo));
    input.in.reset();
    output.out.reset();
    EXPECT_TRUE(input.out->write(toCoreBinary("hello\n")));
    EXPECT_EQ(drain(*output.in), "got:hello\nerr\n");
    ASSERT_TRUE(ends(process));
    EXPECT_EQ(process.exitCode(), 0);

    // The empty folder stands for the missing program, the other one for a good program in a
    // missing folder. Both failures must come back through start.
    for (const std::string& folder : {std::string(), m_sandbox.file("missing-folder")}) {
        ProcessStartInfo failing = with(folder.empty() ? m_sandbox.file("missing-program") : "/bin/true");
        failing.workingDirectory = toCoreString(folder);
        Process refused;
        EXPECT_FALSE(refused.start(failing)) << folder;
        EXPECT_EQ(refused.pid(), -1);
    }
}

// Asked to end, a child gets SIGTERM: one that handles it ends its own way.
TEST_F(ProcessTest, ARequestToEndIsTheTerminationSignal) {
    const std::string ready = m_sandbox.file("trapped");
    Process process;
    // The trap is set before the file is created, so once the file exists the signal can no longer
    // end the shell by default. A shell runs a trap only after its current command returns, so the
    // short sleeps keep the answer quick.
    ASSERT_TRUE(process.start(toCoreString("/bin/sh -c \"trap 'exit 42' TERM; : > '" + ready +
                                           "'; while :; do sleep 0.05; done\"")));
    ASSERT_TRUE(qk::test::waitFor([&] { return access(ready.c_str(), F_OK) == 0; }));
    process.requestEnd();
    ASSERT_TRUE(ends(process));
    // 42 shows that the child's own handler ran; death by the signal itself would give 15.
    EXPECT_EQ(process.exitCode(), 42);
    // An ended child is not signalled again.
    process.requestEnd();
}

} // namespace
