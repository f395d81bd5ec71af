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
#include "webtask/service/JavaChoice.h"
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

class McServerLaunchServiceRealJavaTest : public qk::test::SandboxTest {
protected:
    // The JDK on PATH, or false (the test skips then).
    bool findJdk() {
        m_javac = onPath("javac");
        m_javaOnPath = onPath("java");
        return !m_javac.empty() && !m_javaOnPath.empty();
    }
    // The tiny server as "real server.jar" in the server folder, in class
    // files of Java 8: the runtime the search picks may be older than javac.
    void buildServerJar(TestContext& context) {
        m_sandbox.write("src/Server.java", SERVER_JAVA);
        const qk::test::ProgramRun compiled = qk::test::runProgram(
            m_javac, {"--release", "8", "-d", m_sandbox.file("classes"), m_sandbox.file("src/Server.java")});
        ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
        const std::string serverDir = toUtf8(context.getPaths().SERVER_DIR);
        fs::create_directories(serverDir);
        qk::test::ZipWriter jar;
        jar.file("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: Server\r\n\r\n");
        jar.file("Server.class", qk::test::Sandbox::read(m_sandbox.file("classes/Server.class")));
        ASSERT_TRUE(jar.save(serverDir + "/real server.jar"));
    }
    // Reads the launcher's lines into lines until one holds wanted.
    bool readUntil(webtask::McServerLauncher& launcher, const std::string& wanted) {
        return qk::test::waitFor(
            [&] {
                for (String line = launcher.readLine(); !line.isEmpty(); line = launcher.readLine()) {
                    m_lines.push_back(toUtf8(line));
                    if (m_lines.back().find(wanted) != std::string::npos) {
                        return true;
                    }
                }
                return false;
            },
            std::chrono::milliseconds(30000));
    }

    std::string m_javac;
    std::string m_javaOnPath;
    std::vector<std::string> m_lines;
};

} // namespace

TEST_F(McServerLaunchServiceRealJavaTest, ARealRuntimeRunsTheServerJarWithItsConsoleAndPort) {
    if (!findJdk()) {
        GTEST_SKIP() << "no JDK (java and javac) on PATH";
    }
    const std::string java = toUtf8(webtask::SystemJavaHomes::realPath(toCoreString(m_javaOnPath)));
    const std::string home = fs::path(java).parent_path().parent_path().string();
    // The real banner is read, whichever version it is.
    const String version = webtask::JavaInstallService::getJavaVersion(toCoreString(home));
    ASSERT_GE(version.length(), 3) << toUtf8(version);
    EXPECT_NE(version, String(u"."));

    TestContext context(m_sandbox.file("app"));
    buildServerJar(context);
    const std::string serverDir = toUtf8(context.getPaths().SERVER_DIR);
    context.getAppProperties().set(u"java.path", toCoreString(java));
    context.getAppProperties().set(u"jar.path", toCoreString("real server.jar"));
    context.getAppProperties().set(u"java.params", u"-Xss1M");
    context.window().setMode(qk::test::TestWindow::Mode::THREAD);
    webtask::McServerLauncher launcher(u"");
    webtask::McServerLaunchService service(&context);
    // The heap probe asks the real runtime too.
    ASSERT_TRUE(service.start(&launcher)) << toUtf8(service.error());

    ASSERT_TRUE(readUntil(launcher, "For help, type")) << toUtf8(launcher.commandPrefix());
    int announced = -1;
    for (const std::string& line : m_lines) {
        if (line.find("server on *:") != std::string::npos) {
            announced = std::stoi(line.substr(line.find("server on *:") + 12));
        }
    }
    ASSERT_GT(announced, 0);
    EXPECT_EQ(launcher.getPort(), announced);

    launcher.writeLine(u"list");
    ASSERT_TRUE(readUntil(launcher, "Unknown command"));
    // The line came without its "\r\n", and the server runs in its folder.
    EXPECT_EQ(m_lines.back(), "[00:00:00] [Server thread/INFO]: Unknown command [list] from " + serverDir);
    launcher.writeLine(u"stop");
    EXPECT_TRUE(readUntil(launcher, "Stopping server"));
    EXPECT_TRUE(qk::test::waitFor([&] { return !launcher.isRunning(); }, std::chrono::milliseconds(30000)));
    EXPECT_NE(toUtf8(context.getAppProperties().get(u"java.debug_log")).find(" -Xss1M -Xmn128M -Xmx"),
              std::string::npos);
}

// No "java.path" and nothing under the program's runtime folder: a runtime
// of the system serves, whatever its version, and nothing is downloaded.
TEST_F(McServerLaunchServiceRealJavaTest, WithoutAJavaPathTheSystemsRuntimeServes) {
    if (!findJdk()) {
        GTEST_SKIP() << "no JDK (java and javac) on PATH";
    }
    TestContext context(m_sandbox.file("app"));
    buildServerJar(context);
    ASSERT_TRUE(context.getAppProperties().get(u"java.path").isEmpty());
    context.getAppProperties().set(u"jar.path", toCoreString("real server.jar"));
    context.window().setMode(qk::test::TestWindow::Mode::THREAD);
    webtask::McServerLauncher launcher(u"");
    webtask::McServerLaunchService service(&context);
    ASSERT_TRUE(service.start(&launcher)) << toUtf8(service.error());
    ASSERT_TRUE(readUntil(launcher, "For help, type")) << toUtf8(launcher.commandPrefix());
    // Only the heap probe waited; no download, no unpacking.
    EXPECT_EQ(context.window().pendingTexts(), std::vector<std::string>{""});
    const std::string javaDir = toUtf8(context.getPaths().JAVA_DIR);
    EXPECT_TRUE(!fs::exists(javaDir) || fs::is_empty(javaDir));
    // The runtime is one of the system's, of version 8 or later.
    const std::string prefix = toUtf8(launcher.commandPrefix());
    const std::string program = prefix.substr(1, prefix.find('"', 1) - 1);
    const std::string home = fs::path(program).parent_path().parent_path().string();
    bool system = false;
    for (const String& found : webtask::SystemJavaHomes::list()) {
        system = system || toUtf8(found) == home;
    }
    EXPECT_TRUE(system) << home;
    EXPECT_GE(
        webtask::JavaChoice::featureVersion(webtask::JavaInstallService::getJavaVersion(toCoreString(home))),
        8);
    launcher.writeLine(u"stop");
    EXPECT_TRUE(readUntil(launcher, "Stopping server"));
    EXPECT_TRUE(qk::test::waitFor([&] { return !launcher.isRunning(); }, std::chrono::milliseconds(30000)));
}
