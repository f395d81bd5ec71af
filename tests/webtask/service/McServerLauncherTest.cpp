#include "webtask/service/McServerLauncher.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

#include <gtest/gtest.h>

#include "core/platform/CodePage.h"
#include "tests/support/CorePrinters.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/ChildProcesses.h"
#include "tests/webtask/support/FakeJava.h"
#include "tests/webtask/support/InteractiveProgram.h"

using qk::core::Array;
using qk::core::String;
using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::McServerLauncher;

namespace {

const char* const READY = "Done (1.234s)! For help, type \"help\" or \"?\"";

class McServerLauncherTest : public qk::test::SandboxTest {
protected:
    void SetUp() override {
        // Made without settings; configure writes them once a test knows what it needs.
        m_java = qk::test::makeFakeJavaHome(m_sandbox.file("jre"));
        m_jar = m_sandbox.write("server/server.jar", "jar");
        m_record = m_sandbox.file("record.txt");
    }

    // The fake runtime's settings; every run records what it got.
    void configure(const std::string& settings) {
        // The announced port is read from the output, so no test relies on a fixed number beside
        // this port=0.
        qk::test::configureFakeJava(m_sandbox.file("jre"), "record=" + m_record + "\nport=0\n" + settings);
    }

    // Gives the launcher the same command as text and as a list with the program first. The
    // options string is appended as one argument and is not split, so pass a single option.
    void usePrefix(McServerLauncher* launcher, const std::string& options = "-Xmx512M") {
        Array<String> arguments;
        arguments.append(toCoreString(m_java));
        arguments.append(toCoreString(options));
        launcher->setCommandPrefix(
            String(u"\"") + toCoreString(m_java) + u"\" " + toCoreString(options) + u" ", arguments);
    }

    // The server jar with the prefix of usePrefix.
    bool startServer(McServerLauncher* launcher) {
        usePrefix(launcher);
        return launcher->start(toCoreString(m_jar), u"");
    }

    // Lines as they come, until one contains the text (or a hang's time passes).
    std::vector<std::string>
    readUntil(McServerLauncher* launcher, const std::string& wanted,
              std::chrono::milliseconds limit = std::chrono::milliseconds(qk::test::HANG_MS)) {
        std::vector<std::string> lines;
        qk::test::waitFor(
            [&] {
                for (String line = launcher->readLine(); !line.isEmpty(); line = launcher->readLine()) {
                    lines.push_back(toUtf8(line));
                    if (lines.back().find(wanted) != std::string::npos) {
                        return true;
                    }
                }
                return false;
            },
            limit);
        return lines;
    }

    static bool contains(const std::vector<std::string>& lines, const std::string& wanted) {
        for (const std::string& line : lines) {
            if (line.find(wanted) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // The port of the "Starting Minecraft server on *:N" line.
    static int announcedPort(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            size_t at = line.find("server on *:");
            if (at != std::string::npos) {
                // "server on *:" is 12 characters long, and stoi stops at the first character that
                // is not a digit.
                return std::stoi(line.substr(at + 12));
            }
        }
        // -1 equals the launcher's own answer for no port, so callers check for a positive number
        // before comparing where that matters.
        return -1;
    }

    // The port of the first line that holds the text followed by a port.
    static int portAfter(const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& line : lines) {
            const size_t at = line.find(text);
            if (at != std::string::npos) {
                return std::stoi(line.substr(at + text.size()));
            }
        }
        return -1;
    }

    std::string recorded() const { return qk::test::Sandbox::read(m_record); }

    std::string m_java;
    std::string m_jar;
    std::string m_record;
};

} // namespace

// Only text is built here and no process starts. The double blank before -jar is the prefix's
// closing blank plus the one the jar part brings, and empty jar parameters leave a blank after
// nogui.
TEST_F(McServerLauncherTest, TheCommandLineIsThePrefixAndTheJarPart) {
    EXPECT_EQ(
        McServerLauncher::commandLine(u"\"C:\\J\\bin\\java.exe\"  -Dlog4j.skipJansi=true -Xmn128M -Xmx1024M ",
                                      u"C:\\S\\server/a.jar", u""),
        String(u"\"C:\\J\\bin\\java.exe\"  -Dlog4j.skipJansi=true -Xmn128M -Xmx1024M  -jar "
               u"\"C:\\S\\server/a.jar\" nogui "));
    EXPECT_EQ(McServerLauncher::commandLine(u"\"java\" ", u"/s/a.jar", u"--port 25566"),
              String(u"\"java\"  -jar \"/s/a.jar\" nogui --port 25566"));
}

// A launcher that has no child must still answer every call: false, an empty line or -1. The last
// two calls only have to return.
TEST_F(McServerLauncherTest, StartIsRefusedWithoutAPrefix) {
    configure("");
    McServerLauncher launcher(u"");
    EXPECT_FALSE(launcher.start(toCoreString(m_jar), u""));
    EXPECT_FALSE(launcher.isRunning());
    EXPECT_EQ(launcher.readLine(), String());
    EXPECT_EQ(launcher.getPort(), -1);
    EXPECT_EQ(launcher.probeListenPort(), -1);
    launcher.writeLine(u"stop");
    launcher.terminate();
}

TEST_F(McServerLauncherTest, RunsTheJarInItsFolderWithEachArgumentWhole) {
    configure("");
    // The blank and the quotes in this path would break it apart if the arguments went through a
    // command line that is split again.
    const std::string jar = m_sandbox.write("my server/a \"quoted\" core.jar", "jar");
    McServerLauncher launcher(u"");
    usePrefix(&launcher, "-Xmx1G");
    ASSERT_TRUE(launcher.start(toCoreString(jar), u"--world \"my world\" --port 1"));
    readUntil(&launcher, READY);
    // The text before the first "cwd:" is the argument list of the only run. "my world" has lost
    // its quotes and is still one argument.
    EXPECT_EQ(recorded().substr(0, recorded().find("cwd:")),
              "arg:-Xmx1G\narg:-jar\narg:" + jar +
                  "\narg:nogui\narg:--world\narg:my world\narg:--port\narg:1\n");
    // The working folder is the jar's own folder, not that of the test process.
    EXPECT_NE(recorded().find("cwd:" + m_sandbox.file("my server") + "\n"), std::string::npos);
}

TEST_F(McServerLauncherTest, AJarPathWithBackslashesNamesTheSameFile) {
    configure("");
    std::string written = m_jar;
    std::replace(written.begin(), written.end(), '/', '\\');
    McServerLauncher launcher(u"");
    usePrefix(&launcher);
    ASSERT_TRUE(launcher.start(toCoreString(written), u""));
    readUntil(&launcher, READY);
    // The record shows the path with forward slashes again, so the launcher converts it before the
    // start; the folder below is derived correctly too.
    EXPECT_NE(recorded().find("arg:-jar\narg:" + m_jar + "\n"), std::string::npos) << recorded();
    EXPECT_NE(recorded().find("cwd:" + m_sandbox.file("server") + "\n"), std::string::npos);
}

TEST_F(McServerLauncherTest, APrefixGivenAsTextIsSplitAtBlanksOutsideQuotes) {
    configure("");
    const std::string home = m_sandbox.file("Program Files/jre");
    // This runtime lives in its own folder, which configure does not reach, so it gets its
    // settings here.
    const std::string java = qk::test::makeFakeJavaHome(home, "record=" + m_record + "\nport=0\n");
    // No argument list is given, so the launcher has to split this text itself. Only the quotes
    // keep "Program Files" together, and the double blank must not produce an empty argument.
    McServerLauncher launcher(String(u"\"") + toCoreString(java) + u"\"  -Xmx512M -Xmn128M ");
    ASSERT_TRUE(launcher.start(toCoreString(m_jar), u""));
    readUntil(&launcher, READY);
    EXPECT_EQ(recorded().substr(0, recorded().find("cwd:")),
              "arg:-Xmx512M\narg:-Xmn128M\narg:-jar\narg:" + m_jar + "\narg:nogui\n");
}

TEST_F(McServerLauncherTest, StartIsRefusedWhileTheServerRuns) {
    configure("");
    McServerLauncher launcher(u"");
    ASSERT_TRUE(startServer(&launcher));
    const int pid = launcher.pid();
    // A second start that went through would replace the pid and the pipes of the first server,
    // which would then run on without an owner.
    EXPECT_FALSE(launcher.start(toCoreString(m_jar), u""));
    EXPECT_EQ(launcher.pid(), pid);
    // The running server's pipes are untouched: its output still comes.
    EXPECT_TRUE(contains(readUntil(&launcher, READY), READY));
}

TEST_F(McServerLauncherTest, OutputComesALineAtATimeTrimmed) {
    // The doubled backslashes put \r\n into the settings as plain characters, so the value stays
    // on one settings line; the fake runtime prints them as a real line end.
    configure("crash_after_ms=0\ncrash_tail=   abc  \\r\\ndef\n");
    McServerLauncher launcher(u"");
    ASSERT_TRUE(startServer(&launcher));
    const std::vector<std::string> lines = readUntil(&launcher, "abc");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("]: Starting minecraft server version 1.7.10"), std::string::npos);
    EXPECT_EQ(lines.front()[0], '[');
    // The blanks on both sides and the carriage return are gone.
    EXPECT_EQ(lines.back(), "abc");
    // Once the process has ended no more output can come, so the reads below cannot miss a late
    // line feed.
    ASSERT_TRUE(qk::test::waitFor([&] { return !launcher.isRunning(); }));
    // "def" has no line feed: it stays buffered.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(launcher.readLine(), String());
    }
}

TEST_F(McServerLauncherTest, ANewRunDoesNotInheritTheLastRunsUnfinishedLine) {
    configure("crash_after_ms=0\ncrash_tail=half a line\n");
    McServerLauncher launcher(u"");
    ASSERT_TRUE(startServer(&launcher));
    readUntil(&launcher, READY);
    ASSERT_TRUE(qk::test::waitFor([&] { return !launcher.isRunning(); }));
    // Drain what the pipe still holds, "half a line" among it.
    for (int i = 0; i < 10; ++i) {
        // These reads move the unfinished text from the pipe into the launcher's buffer. Without
        // them the test would not show whether start clears that buffer.
        launcher.readLine();
    }

    configure("");
    // The prefix is still set from the first start, so usePrefix is not needed again.
    ASSERT_TRUE(launcher.start(toCoreString(m_jar), u""));
    const std::vector<std::string> lines = readUntil(&launcher, READY);
    ASSERT_FALSE(lines.empty());
    // A buffer carried over would be joined to the new output, and the first line would begin with
    // "half a line".
    EXPECT_EQ(lines.front().find("half"), std::string::npos) << lines.front();
    EXPECT_NE(lines.front().find("Starting minecraft server"), std::string::npos) << lines.front();
}

TEST_F(McServerLauncherTest, CommandsGoInTheOemCodePageEndedByCrLf) {
    configure("");
    // The character set applies to the whole process, so it is put back after the launcher's block
    // has ended.
    qk::core::platform::setLegacyCharset("GBK");
    {
        McServerLauncher launcher(u"");
        ASSERT_TRUE(startServer(&launcher));
        readUntil(&launcher, READY);
        launcher.writeLine(u"say 你好");
        // An empty command is sent too, as a bare line end.
        launcher.writeLine(u"");
        launcher.writeLine(u"list");
        // The server's answer comes back in the same code page.
        const std::vector<std::string> lines = readUntil(&launcher, "players online");
        EXPECT_TRUE(contains(lines, "[Server] 你好"));
    }
    qk::core::platform::setLegacyCharset(nullptr);
    // In GBK the two characters are the bytes C4 E3 and BA C3. The fake runtime records a carriage
    // return as a backslash and an r, which makes the CR before each line feed visible.
    EXPECT_NE(recorded().find("command:say \xC4\xE3\xBA\xC3\\r\ncommand:\\r\ncommand:list\\r\n"),
              std::string::npos)
        << recorded();
}

TEST_F(McServerLauncherTest, StopEndsTheServerAndLaterWritesAreHarmless) {
    configure("");
    McServerLauncher launcher(u"");
    ASSERT_TRUE(startServer(&launcher));
    readUntil(&launcher, READY);
    launcher.writeLine(u"stop");
    EXPECT_TRUE(contains(readUntil(&launcher, "Saving worlds"), "Stopping server"));
    ASSERT_TRUE(qk::test::waitFor([&] { return !launcher.isRunning(); }));
    EXPECT_EQ(launcher.getPort(), -1);
    // The reader has gone: each write fails, none ends this process.
    launcher.writeLine(u"say anyone?");
    // Larger than the 65536 bytes a Linux pipe holds by default, so this text could not simply
    // vanish into the pipe's buffer. Writing to a pipe without a reader raises SIGPIPE, which by
    // default ends the writing process.
    launcher.writeLine(String(200000, u'x'));
    launcher.writeLine(u"stop");
    // The server ended by itself with code 0 and was not killed.
    EXPECT_NE(recorded().find("exit:0"), std::string::npos);
}

TEST_F(McServerLauncherTest, ThePortOfAnIpv4OrIpv6ListenerIsFound) {
    struct Case {
        const char* settings;
        const char* name;
    };
    const Case cases[] = {
        {"bind=0.0.0.0\n", "IPv4 any address"},
        {"bind=127.0.0.1\n", "IPv4 loopback"},
        {"bind=::\n", "dual stack"},
        {"bind=::\nv6only=1\n", "IPv6 only: the connect check fails, the table decides"},
    };
    for (const Case& c : cases) {
        configure(c.settings);
        // The launcher is destroyed at the end of each pass, so the next case does not meet the
        // previous server.
        McServerLauncher launcher(u"");
        ASSERT_TRUE(startServer(&launcher)) << c.name;
        // Waiting for the ready line makes sure the server is listening before the port is looked
        // up.
        const int port = announcedPort(readUntil(&launcher, READY));
        ASSERT_GT(port, 0) << c.name;
        EXPECT_EQ(launcher.probeListenPort(), port) << c.name;
        EXPECT_EQ(launcher.getPort(), port) << c.name;
        // Asked again: the same port, whether the check or the table answers.
        EXPECT_EQ(launcher.getPort(), port) << c.name;
    }
}

TEST_F(McServerLauncherTest, BeforeTheServerListensThereIsNoPort) {
    // The delay keeps the server from listening for three seconds after its first lines, which
    // leaves time to ask too early.
    configure("start_delay_ms=3000\n");
    McServerLauncher launcher(u"");
    ASSERT_TRUE(startServer(&launcher));
    readUntil(&launcher, "Default game type");
    EXPECT_EQ(launcher.getPort(), -1);
    // This returns only lines read after the game type line, so the port must be announced behind
    // it.
    const int port = announcedPort(readUntil(&launcher, READY));
    // The earlier -1 must not be remembered as the answer.
    EXPECT_EQ(launcher.getPort(), port);
}

TEST_F(McServerLauncherTest, ARestartedServerGetsItsNewPort) {
    configure("");
    McServerLauncher launcher(u"");
    ASSERT_TRUE(startServer(&launcher));
    const int first = announcedPort(readUntil(&launcher, READY));
    // Makes the launcher find the first port, so that a remembered value could wrongly survive the
    // restart.
    ASSERT_EQ(launcher.getPort(), first);
    launcher.terminate();
    EXPECT_FALSE(launcher.isRunning());
    EXPECT_EQ(launcher.getPort(), -1);

    ASSERT_TRUE(launcher.start(toCoreString(m_jar), u""));
    const int second = announcedPort(readUntil(&launcher, READY));
    ASSERT_GT(second, 0);
    EXPECT_EQ(launcher.getPort(), second);
}

TEST_F(McServerLauncherTest, TerminateAndTheDestructorKillTheServerAndLeaveNoZombie) {
    // The server ignores "stop", so only a kill can end it.
    configure("ignore_stop=1\n");
    int pid = -1;
    {
        McServerLauncher launcher(u"");
        ASSERT_TRUE(startServer(&launcher));
        readUntil(&launcher, READY);
        // The pid is copied because the launcher's own value belongs to a running server.
        pid = launcher.pid();
        launcher.terminate();
        EXPECT_FALSE(launcher.isRunning());
        EXPECT_TRUE(qk::test::waitFor([&] { return !qk::test::processAlive(pid); }));

        ASSERT_TRUE(launcher.start(toCoreString(m_jar), u""));
        readUntil(&launcher, READY);
        pid = launcher.pid();
        // Has no effect on this server; the destructor at the end of the block must do the work.
        launcher.writeLine(u"stop");
    }
    EXPECT_TRUE(qk::test::waitFor([&] { return !qk::test::processAlive(pid); }));
    // A killed child stays a zombie until its parent waits for it, so an empty list shows that
    // both servers were collected.
    EXPECT_TRUE(qk::test::waitFor([] { return qk::test::childProcesses().empty(); }));
}

TEST_F(McServerLauncherTest, AFloodOfLinesArrivesWholeAndInOrder) {
    configure("flood_lines=20000\n");
    McServerLauncher launcher(u"");
    ASSERT_TRUE(startServer(&launcher));
    // The lines are numbered from 1, and no earlier number contains 20000, so reading stops at the
    // very last one.
    const std::vector<std::string> lines = readUntil(&launcher, "flood line 20000");
    int expected = 1;
    for (const std::string& line : lines) {
        const size_t at = line.find("flood line ");
        if (at != std::string::npos) {
            // "flood line " is 11 characters long. A lost, repeated or swapped line breaks the
            // count at the place where it happens.
            ASSERT_EQ(std::stoi(line.substr(at + 11)), expected) << line;
            ++expected;
        }
    }
    // One more than the last number, so a flood cut short by the timeout fails here as well.
    EXPECT_EQ(expected, 20001);
}

// A server asked to end runs its shutdown hook (the fake one records the
// signal and saves), and one that ignores the request is still killed.
TEST_F(McServerLauncherTest, ARequestToEndReachesTheServer) {
    const struct {
        const char* settings;
        bool ends;
    } cases[] = {{"ignore_stop=1\n", true}, {"ignore_term=1\n", false}};
    for (const auto& c : cases) {
        configure(c.settings);
        McServerLauncher launcher(u"");
        ASSERT_TRUE(startServer(&launcher));
        readUntil(&launcher, READY);
        launcher.requestEnd();
        ASSERT_TRUE(qk::test::waitFor([&] { return recorded().find("signal:TERM") != std::string::npos; }))
            << c.settings;
        if (c.ends) {
            EXPECT_TRUE(contains(readUntil(&launcher, "Saving worlds"), "Stopping server"));
            EXPECT_TRUE(qk::test::waitFor([&] { return !launcher.isRunning(); }));
            EXPECT_NE(recorded().find("exit:143"), std::string::npos);
        } else {
            EXPECT_TRUE(launcher.isRunning());
            launcher.terminate();
            EXPECT_FALSE(launcher.isRunning());
        }
        std::filesystem::remove(m_record);
    }
}

// A program that ends without stopping its server (killed here) leaves no
// server behind: the server is asked to end and saves its world. The host
// starts it from a thread that has ended before the kill, so the request
// must not belong to that thread.
TEST_F(McServerLauncherTest, TheServerEndsWithTheProgram) {
    configure("");
    qk::test::InteractiveProgram host(qk::test::binaryDir() + "/webtask/service/tools/qk_launcher_host",
                                      {m_java, m_jar});
    ASSERT_TRUE(host.waitForOutput(" is hosted", 30000)) << host.out() << host.err();
    const std::string out = host.out();
    const size_t line = out.rfind('\n', out.find(" is hosted"));
    const int server = std::stoi(out.substr(out.find("server ", line == std::string::npos ? 0 : line) + 7));
    ASSERT_GT(server, 0);
    // The starting thread's end sent nothing.
    EXPECT_EQ(recorded().find("signal:"), std::string::npos) << recorded();
    EXPECT_TRUE(qk::test::processAlive(server));

    host.signal(SIGKILL);
    EXPECT_NE(host.wait(30000), -1);
    EXPECT_TRUE(qk::test::waitFor([&] { return recorded().find("exit:143") != std::string::npos; }))
        << recorded();
    EXPECT_NE(recorded().find("signal:TERM"), std::string::npos);
    EXPECT_TRUE(qk::test::waitFor([&] { return !qk::test::processAlive(server); }));
}

// A web map on a port below the game's: the game port of server.properties
// (25565 without one) wins when the server listens there, else the first
// listening port as before.
TEST_F(McServerLauncherTest, TheGamePortOfTheServersSettingsWinsOverAPluginsLowerPort) {
    configure("web_port=below\n");
    McServerLauncher launcher(u"");
    ASSERT_TRUE(startServer(&launcher));
    const std::vector<std::string> lines = readUntil(&launcher, READY);
    const int game = announcedPort(lines);
    const int web = portAfter(lines, "Web map on *:");
    ASSERT_GT(game, 0);
    ASSERT_GT(web, 0);
    ASSERT_LT(web, game);
    ASSERT_NE(game, 25565);
    struct Case {
        const char* name;
        const char* properties; // null: no file
        int port;
    };
    const std::string gameLine = "server-port=" + std::to_string(game) + "\n";
    const std::string spaced =
        "#Minecraft server properties\r\nmotd=A Server\r\nserver-port = " + std::to_string(game) + "\r\n";
    const Case cases[] = {
        {"no settings: 25565, not listened on", nullptr, web},
        {"the game port named", gameLine.c_str(), game},
        {"named among others, with blanks and CR LF", spaced.c_str(), game},
        {"a port the server does not listen on", "server-port=1\n", web},
        {"no key: 25565", "motd=x\n", web},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(m_sandbox.file("server/server.properties"));
        if (c.properties != nullptr) {
            m_sandbox.write("server/server.properties", c.properties);
        }
        EXPECT_EQ(launcher.probeListenPort(), c.port) << c.name;
    }
    m_sandbox.write("server/server.properties", gameLine);
    EXPECT_EQ(launcher.getPort(), game);
    EXPECT_EQ(launcher.getPort(), game);
}

// A server that stops reading its console: writes never wait, the queue
// stays bounded and says so, "stop" still goes in, and the kill comes.
TEST_F(McServerLauncherTest, ConsoleWritesNeverWaitForAServerThatStopsReading) {
    configure("");
    McServerLauncher launcher(u"");
    ASSERT_TRUE(startServer(&launcher));
    readUntil(&launcher, READY);
    launcher.writeLine(u"hang");
    ASSERT_TRUE(contains(readUntil(&launcher, "Not reading the console"), "Not reading the console"));
    const int pid = launcher.pid();
    const String command = String(u"say ") + String(1000, u'x');
    // Twice the bound: a write that waited would hang here, so the writes
    // run aside and a hang ends with the server killed (the write fails).
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 2 * McServerLauncher::INPUT_QUEUE_BYTES / 1000; ++i) {
            launcher.writeLine(command);
        }
        done = true;
    });
    const bool finished = qk::test::waitFor([&] { return done.load(); }, std::chrono::milliseconds(60000));
    if (!finished) {
        ::kill(pid, SIGKILL);
    }
    writer.join();
    ASSERT_TRUE(finished) << "a console write waited for a server that does not read";
    EXPECT_LE(launcher.queuedInputBytes(), McServerLauncher::INPUT_QUEUE_BYTES);
    EXPECT_GT(launcher.queuedInputBytes(), McServerLauncher::INPUT_QUEUE_BYTES - 2000);
    const int queued = launcher.queuedInputBytes();
    // The refusals come out as console lines, one per refused command.
    const String notice = String(McServerLauncher::REFUSED_NOTICE) + command;
    int notices = 0;
    for (String line = launcher.readLine(); !line.isEmpty(); line = launcher.readLine()) {
        notices += line == notice ? 1 : 0;
    }
    EXPECT_GT(notices, 900);
    launcher.writeLine(command);
    EXPECT_EQ(launcher.readLine(), notice);
    EXPECT_EQ(launcher.queuedInputBytes(), queued);
    launcher.writeLine(u"stop");
    EXPECT_EQ(launcher.queuedInputBytes(), queued + 6);
    EXPECT_EQ(launcher.readLine(), String());
    EXPECT_TRUE(launcher.isRunning());
    launcher.terminate();
    EXPECT_FALSE(launcher.isRunning());
    EXPECT_TRUE(qk::test::waitFor([&] { return !qk::test::processAlive(pid); }));
    // The next run starts with nothing queued.
    configure("");
    ASSERT_TRUE(launcher.start(toCoreString(m_jar), u""));
    EXPECT_EQ(launcher.queuedInputBytes(), 0);
    EXPECT_TRUE(contains(readUntil(&launcher, READY), READY));
}

// What waited reaches the server, in order, once it reads again: the
// line requests hand it on.
TEST_F(McServerLauncherTest, QueuedCommandsReachAServerThatReadsAgainInOrder) {
    configure("");
    McServerLauncher launcher(u"");
    ASSERT_TRUE(startServer(&launcher));
    readUntil(&launcher, READY);
    launcher.writeLine(u"hang 3000");
    readUntil(&launcher, "Not reading the console");
    const std::string padding(500, 'p');
    const int count = 600;
    for (int i = 0; i < count; ++i) {
        launcher.writeLine(toCoreString("say line " + std::to_string(i) + " " + padding));
    }
    EXPECT_GT(launcher.queuedInputBytes(), 0);
    std::vector<std::string> lines;
    const std::string said = "[Server] line ";
    for (const std::string& line :
         readUntil(&launcher, said + std::to_string(count - 1) + " ", std::chrono::milliseconds(60000))) {
        if (line.find(said) != std::string::npos) {
            lines.push_back(line.substr(line.find(said) + said.size()));
        }
    }
    ASSERT_EQ(static_cast<int>(lines.size()), count);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(lines[i], std::to_string(i) + " " + padding) << i;
    }
    EXPECT_EQ(launcher.queuedInputBytes(), 0);
}
