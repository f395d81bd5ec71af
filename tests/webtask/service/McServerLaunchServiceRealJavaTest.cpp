// The start service and the launcher with a real Java runtime (the JDK's java
// and javac) on a tiny server jar built here; skipped where no JDK is
// installed.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Path.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/ProgramRun.h"
#include "tests/webtask/support/TestContext.h"
#include "tests/webtask/support/ZipWriter.h"
#include "util/Properties.h"
#include "webtask/service/JavaInstallService.h"
#include "webtask/service/McServerLaunchService.h"
#include "webtask/service/McServerLauncher.h"
#include "webtask/service/SystemJavaHomes.h"
#include "webtask/util/Paths.h"

using qk::core::String;
using qk::test::TestContext;
using qk::test::toCoreString;
using qk::test::toUtf8;

namespace fs = std::filesystem;

namespace {

// A game server in miniature: the log lines the window reads, a listening
// port, console commands from standard input.
const char* const SERVER_JAVA = R"(import java.io.*;
import java.net.*;

public class Server {
    static void log(String text) {
        System.out.println("[00:00:00] [Server thread/INFO]: " + text);
        System.out.flush();
    }

    public static void main(String[] args) throws Exception {
        log("Starting minecraft server version real-jvm");
        ServerSocket socket = new ServerSocket(0);
        log("Starting Minecraft server on *:" + socket.getLocalPort());
        log("Done (0.100s)! For help, type \"help\" or \"?\"");
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, "UTF-8"));
        for (String line; (line = in.readLine()) != null;) {
            if (line.equals("stop")) {
                log("Stopping server");
                System.exit(0);
            }
            log("Unknown command [" + line + "] from " + System.getProperty("user.dir"));
        }
    }
}
)";

// The program on PATH, or empty.
std::string onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    // The bound includes the size so that the last folder, which has no colon after it, is handled
    // like the others. With "/a:/b" the pieces are 0 to 2 and 3 to 5, and then at becomes 6 and
    // the loop ends. An empty PATH takes one pass and finds nothing.
    for (size_t at = 0; at <= folders.size();) {
        size_t end = folders.find(':', at);
        if (end == std::string::npos) {
            end = folders.size();
        }
        std::string candidate = folders.substr(at, end - at) + "/" + name;
        // Empty entries are skipped, because they would otherwise turn into a path at the root,
        // such as "/java".
        if (end > at && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        at = end + 1;
    }
    return "";
}

class McServerLaunchServiceRealJavaTest : public qk::test::SandboxTest {};

} // namespace

TEST_F(McServerLaunchServiceRealJavaTest, ARealRuntimeRunsTheServerJarWithItsConsoleAndPort) {
    const std::string javac = onPath("javac");
    const std::string javaOnPath = onPath("java");
    if (javac.empty() || javaOnPath.empty()) {
        GTEST_SKIP() << "no JDK (java and javac) on PATH";
    }
    // The java on PATH is often a link such as /usr/bin/java. Going up two folders from the link
    // would give /usr, so the real path is needed before the home is derived.
    const std::string java = toUtf8(webtask::SystemJavaHomes::realPath(toCoreString(javaOnPath)));
    const std::string home = fs::path(java).parent_path().parent_path().string();
    // The real banner is read, whichever version it is.
    const String version = webtask::JavaInstallService::getJavaVersion(toCoreString(home));
    // The shortest useful results have three characters, such as "1.8" or "17.". A lone "." would
    // mean that the banner was not understood.
    ASSERT_GE(version.length(), 3) << toUtf8(version);
    EXPECT_NE(version, String(u"."));

    m_sandbox.write("src/Server.java", SERVER_JAVA);
    const qk::test::ProgramRun compiled =
        qk::test::runProgram(javac, {"-d", m_sandbox.file("classes"), m_sandbox.file("src/Server.java")});
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
    TestContext context(m_sandbox.file("app"));
    const std::string serverDir = toUtf8(context.getPaths().SERVER_DIR);
    fs::create_directories(serverDir);
    qk::test::ZipWriter jar;
    // The runtime finds the class to start through Main-Class, and the blank line closes the
    // section. Server has no package, so its class file must lie at the top of the jar.
    jar.file("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: Server\r\n\r\n");
    jar.file("Server.class", qk::test::Sandbox::read(m_sandbox.file("classes/Server.class")));
    // The space in the name checks that the jar stays one argument on its way to the runtime.
    ASSERT_TRUE(jar.save(serverDir + "/real server.jar"));

    // With the path set, the runtime is taken as given and no search or download is needed.
    context.getAppProperties().set(u"java.path", toCoreString(java));
    context.getAppProperties().set(u"jar.path", toCoreString("real server.jar"));
    context.getAppProperties().set(u"java.params", u"-Xss1M");
    context.window().setMode(qk::test::TestWindow::Mode::THREAD);
    webtask::McServerLauncher launcher(u"");
    webtask::McServerLaunchService service(&context);
    // The heap probe asks the real runtime too.
    ASSERT_TRUE(service.start(&launcher)) << toUtf8(service.error());

    std::vector<std::string> lines;
    // Reads up to the first line that holds the wanted text and stops there, so that line is
    // lines.back() and later ones wait for the next call. An empty line means that nothing has
    // arrived yet; waitFor then tries again for up to 30 seconds.
    auto readUntil = [&](const std::string& wanted) {
        return qk::test::waitFor(
            [&] {
                for (String line = launcher.readLine(); !line.isEmpty(); line = launcher.readLine()) {
                    lines.push_back(toUtf8(line));
                    if (lines.back().find(wanted) != std::string::npos) {
                        return true;
                    }
                }
                return false;
            },
            std::chrono::milliseconds(30000));
    };
    ASSERT_TRUE(readUntil("For help, type")) << toUtf8(launcher.commandPrefix());
    int announced = -1;
    for (const std::string& line : lines) {
        if (line.find("server on *:") != std::string::npos) {
            // The 12 is the length of "server on *:", so the number is read from just after the
            // colon. The server opens port 0, which lets the system choose a free port, so the
            // real number is known only from this log line.
            announced = std::stoi(line.substr(line.find("server on *:") + 12));
        }
    }
    ASSERT_GT(announced, 0);
    // The launcher must have found the same port by itself.
    EXPECT_EQ(launcher.getPort(), announced);

    launcher.writeLine(u"list");
    ASSERT_TRUE(readUntil("Unknown command"));
    // The line came without its "\r\n", and the server runs in its folder.
    EXPECT_EQ(lines.back(), "[00:00:00] [Server thread/INFO]: Unknown command [list] from " + serverDir);
    launcher.writeLine(u"stop");
    // The server logs this line before it exits, so seeing it does not mean the process is gone.
    // The end is awaited separately below.
    EXPECT_TRUE(readUntil("Stopping server"));
    EXPECT_TRUE(qk::test::waitFor([&] { return !launcher.isRunning(); }, std::chrono::milliseconds(30000)));
    // The user's own parameters stand before the memory options. The check stops at -Xmx because
    // the number after it comes from the heap probe and differs between machines.
    EXPECT_NE(toUtf8(context.getAppProperties().get(u"java.debug_log")).find(" -Xss1M -Xmn128M -Xmx"),
              std::string::npos);
}
