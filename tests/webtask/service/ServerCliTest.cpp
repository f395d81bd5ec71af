// The game-server commands of the services' command-line program, run as a
// child with the fake Java runtime.

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/webtask/support/FakeJava.h"
#include "tests/webtask/support/InteractiveProgram.h"
#include "tests/webtask/support/ProgramRun.h"
#include "tests/webtask/support/ResourceStandIn.h"
#include "tests/webtask/support/UpgraderProgram.h"
#include "tests/webtask/support/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

// Null when the Upgrader program was not built. The two tests that read the file compare it with
// nullptr first and skip themselves.
const char* const UPGRADER = qk::test::upgraderProgram();

// Each test gets a sandbox with a fake Java home under jre, an empty program folder that every run
// is pointed at through --root, and the path of a record file in which the fake runtime notes the
// commands it received and its exit code. HOME is set to a folder that SetUp does not create, so a
// test can tell whether a run wrote there.
class ServerCliTest : public qk::test::SandboxTest {
protected:
    void SetUp() override {
        m_record = m_sandbox.file("record.txt");
        // The port is left as 0 here, which is why the serve test reads the port in use from the
        // console text and does not expect a fixed number.
        m_java = qk::test::makeFakeJavaHome(m_sandbox.file("jre"), "record=" + m_record + "\nport=0\n");
        fs::create_directories(root());
    }

    std::string root() const { return m_sandbox.file("program"); }
    std::string program() const { return qk::test::binaryDir() + "/webtask/tools/qk_service_cli"; }
    std::vector<std::pair<std::string, std::string>> env() const {
        // The API host is a loopback address, so a stray call to the account service stays on this
        // machine. Under the XDG rules an empty XDG_DATA_HOME counts as unset and falls back to a
        // folder below HOME, which lies in the sandbox.
        return {{"ZOLV_API_HOST", "127.0.0.1:9"}, {"HOME", m_sandbox.file("home")}, {"XDG_DATA_HOME", ""}};
    }
    // The program settings as the context reads them at its start.
    void settings(const std::string& entries) { m_sandbox.write("program/properties.cfg", entries); }
    // The settings are key{value} pairs run together without separators, so more has to bring its
    // own pairs in that form. The jar only has to exist, since the fake runtime takes the place of
    // Java; its content is never a real archive.
    void serverSettings(const std::string& more = "") {
        settings("java.path{" + m_java + "}java.params.xmx{512}jar.path{server.jar}" + more);
        m_sandbox.write("program/server/server.jar", "jar");
    }
    // Waits for the child to end by itself. A serve that starts its server keeps running until it
    // is told to stop, so those tests use InteractiveProgram and only a serve that fails at its
    // start goes through here.
    qk::test::ProgramRun run(const std::vector<std::string>& commands) {
        std::vector<std::string> args = {"--root", root()};
        args.insert(args.end(), commands.begin(), commands.end());
        return qk::test::runProgram(program(), args, env());
    }

    std::string m_record;
    std::string m_java;
};

} // namespace

TEST_F(ServerCliTest, ServePrintsTheConsoleAndThePortAndStopsAtTheEndOfInput) {
    serverSettings();
    qk::test::InteractiveProgram cli(program(), {"--root", root(), "serve"}, env());
    ASSERT_TRUE(cli.waitForOutput("For help, type", qk::test::HANG_MS)) << cli.out() << cli.err();
    ASSERT_TRUE(cli.waitForOutput("{\"port\":", qk::test::HANG_MS)) << cli.out();
    // One snapshot taken after both waits, so the console text and the port line are already in
    // it.
    const std::string out = cli.out();
    const size_t announced = out.find("server on *:");
    ASSERT_NE(announced, std::string::npos);
    // The searched text is 12 characters long, so the number starts at announced + 12 and runs to
    // the quote that closes the JSON string. With "server on *:25565" the quote stands at
    // announced + 17, and 17 - 12 leaves the 5 digits.
    const std::string port = out.substr(announced + 12, out.find('"', announced) - announced - 12);
    // The closing brace and line end pin the whole number: a shorter port that is merely a prefix
    // of the printed one does not match.
    EXPECT_TRUE(cli.waitForOutput("{\"port\":" + port + "}\n", qk::test::HANG_MS)) << cli.out();
    EXPECT_NE(out.find("{\"console\":\"["), std::string::npos);

    ASSERT_TRUE(cli.write("say 你好\n"));
    EXPECT_TRUE(cli.waitForOutput("[Server] 你好", qk::test::HANG_MS)) << cli.out();
    // The end of input is the only request to stop in this test. Serve has to turn it into a stop
    // command, wait for the server and still exit with 0.
    cli.closeInput();
    EXPECT_EQ(cli.wait(qk::test::HANG_MS), 0) << cli.err();
    EXPECT_NE(cli.out().find("Stopping server"), std::string::npos);
    EXPECT_NE(cli.out().find("{\"stopped\":true}\n"), std::string::npos);
    const std::string record = qk::test::Sandbox::read(m_record);
    // The record shows a carriage return as the two visible characters \r, followed by its own
    // line end. The searched text is one unbroken piece, so nothing may be recorded between the
    // typed command, the stop and the exit.
    EXPECT_NE(record.find("command:say 你好\\r\ncommand:stop\\r\nexit:0"), std::string::npos) << record;
}

TEST_F(ServerCliTest, ServeStopsTheServerOnSigterm) {
    serverSettings();
    qk::test::InteractiveProgram cli(program(), {"--root", root(), "serve"}, env());
    // The signal must wait for the ready line; sent earlier, it could reach the program before
    // there is a running server to stop.
    ASSERT_TRUE(cli.waitForOutput("For help, type", qk::test::HANG_MS)) << cli.err();
    cli.signal(SIGTERM);
    EXPECT_EQ(cli.wait(qk::test::HANG_MS), 0) << cli.err();
    EXPECT_NE(cli.out().find("{\"stopped\":true}\n"), std::string::npos);
    // A signal has to end the server as gently as the end of input does: it receives the stop
    // command and leaves with 0, where a killed server would record neither.
    EXPECT_NE(qk::test::Sandbox::read(m_record).find("command:stop\\r\nexit:0"), std::string::npos);
}

TEST_F(ServerCliTest, ServeFailsWhenTheServerEndsByItselfOrCannotStart) {
    serverSettings();
    // The fake runtime now ends 200 ms after its start. The input stays open and no signal is
    // sent, so the exit code 1 can only come from serve noticing that its server has gone.
    qk::test::configureFakeJava(m_sandbox.file("jre"), "port=0\ncrash_after_ms=200\n");
    qk::test::InteractiveProgram crash(program(), {"--root", root(), "serve"}, env());
    EXPECT_EQ(crash.wait(qk::test::HANG_MS), 1);
    EXPECT_NE(crash.err().find("serve: the game server ended by itself"), std::string::npos) << crash.err();

    // The settings still name server.jar, so this run fails on the missing file and not on a
    // missing setting.
    fs::remove(root() + "/server/server.jar");
    const qk::test::ProgramRun missing = run({"serve"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("serve: JAR核心未找到，请先安装或指定。"), std::string::npos) << missing.err;
}

TEST_F(ServerCliTest, JavaPrintsTheHomeItsVersionAndTheHeapFound) {
    // Only the Java path is set, without java.params.xmx, so the heap in the output cannot be an
    // echo of the settings.
    settings("java.path{" + m_java + "}");
    // The limit is 1100 MB and the expected answer 1024: what is printed is a size that fits under
    // the limit, not the limit itself.
    qk::test::configureFakeJava(m_sandbox.file("jre"), "max_heap_mb=1100\n");
    const qk::test::ProgramRun result = run({"java"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "{\"java\":{\"home\":\"" + m_sandbox.file("jre") + "\",\"version\":\"1.8\",\"xmx\":1024}}\n");
}

TEST_F(ServerCliTest, InstallUninstallAndResetWorkOnTheServerFolder) {
    qk::test::ZipWriter zip;
    // Two jars lie at the top of the package. The install must name the forge jar as the one to
    // run, not the vanilla one beside it.
    zip.file("forge-1.7.10.jar", "core");
    zip.file("minecraft_server.1.7.10.jar", "vanilla");
    zip.file("libraries/a.jar", "lib");
    zip.file("server.properties", "from the package");
    fs::create_directories(root() + "/appdata/ZOLV/servers");
    // The file name without .zip is the package name given to install. As the archive is already
    // in the program's own folder, nothing has to be downloaded.
    ASSERT_TRUE(zip.save(root() + "/appdata/ZOLV/servers/[Forge]1.7.10.zip"));
    m_sandbox.write("program/default/server.properties", "default");
    m_sandbox.write("program/server/world/level.dat", "world");

    const qk::test::ProgramRun installed = run({"install", "[Forge]1.7.10"});
    ASSERT_EQ(installed.exitCode, 0) << installed.err;
    EXPECT_EQ(installed.out, "{\"installed\":{\"jar\":\"forge-1.7.10.jar\",\"name\":\"[Forge]1.7.10\"}}\n");
    EXPECT_EQ(qk::test::Sandbox::read(root() + "/server/server.properties"), "from the package");

    // Both commands run in one process in the order given, each printing its own line. Reset
    // removes the world and puts the default server.properties over the one from the package;
    // uninstall then takes the jar and the libraries but leaves that file.
    const qk::test::ProgramRun reset = run({"reset", "uninstall"});
    ASSERT_EQ(reset.exitCode, 0) << reset.err;
    EXPECT_EQ(reset.out, "{\"reset\":true}\n{\"uninstalled\":true}\n");
    EXPECT_EQ(qk::test::Sandbox::read(root() + "/server/server.properties"), "default");
    EXPECT_FALSE(fs::exists(root() + "/server/world"));
    EXPECT_FALSE(fs::exists(root() + "/server/forge-1.7.10.jar"));
    EXPECT_FALSE(fs::exists(root() + "/server/libraries"));
    EXPECT_FALSE(fs::exists(m_sandbox.file("home")));
}

TEST_F(ServerCliTest, PackagesListsTheIndexWithDownloadedMarksAndInstallFetchesAMissingOne) {
    if (UPGRADER == nullptr) {
        GTEST_SKIP() << "the Upgrader program is not built (QK_UI=OFF)";
    }
    qk::test::ResourceStandIn server(m_sandbox.file("www"));
    // The index starts with a byte order mark and has CRLF line ends. Neither may show up in the
    // listed names, and the .zip ending is dropped as well.
    m_sandbox.write("www/servers/index.txt", "\xEF\xBB\xBF[原版]1.8.zip\r\n[Forge]1.7.10.zip\r\n");
    qk::test::ZipWriter zip;
    zip.file("minecraft_server.1.8.jar", "vanilla");
    ASSERT_TRUE(zip.save(m_sandbox.file("www/servers/[原版]1.8.zip")));
    m_sandbox.write("program/config.cfg", "rc_servers_url{" + server.url("/servers/") + "}");
    // Not a real archive: the downloaded mark depends on the file being there, not on what it
    // contains.
    m_sandbox.write("program/appdata/ZOLV/servers/[Forge]1.7.10.zip", "already here");
    m_sandbox.write("program/Upgrader", qk::test::Sandbox::read(UPGRADER), 0755);
    // The run helper passes only env(), so this test builds its own list. The offscreen platform
    // lets the Qt program run without a display.
    std::vector<std::pair<std::string, std::string>> variables = env();
    variables.push_back({"QT_QPA_PLATFORM", "offscreen"});
    variables.push_back({"QK_UPGRADER_LINGER_MS", "0"});
    variables.push_back({"XDG_RUNTIME_DIR", root() + "/appdata/ZOLV"});
    fs::create_directories(m_sandbox.file("home"));

    // Listing before and after the install within one run shows the mark of the 1.8 package change
    // from false to true.
    std::vector<std::string> args = {"--root", root(), "packages", "install", "[原版]1.8", "packages"};
    const qk::test::ProgramRun result = qk::test::runProgram(program(), args, variables);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "{\"packages\":[{\"downloaded\":false,\"name\":\"[原版]1.8\"},"
                          "{\"downloaded\":true,\"name\":\"[Forge]1.7.10\"}]}\n"
                          "{\"installed\":{\"jar\":\"minecraft_server.1.8.jar\",\"name\":\"[原版]1.8\"}}\n"
                          "{\"packages\":[{\"downloaded\":true,\"name\":\"[原版]1.8\"},"
                          "{\"downloaded\":true,\"name\":\"[Forge]1.7.10\"}]}\n");
    EXPECT_EQ(qk::test::Sandbox::read(root() + "/server/minecraft_server.1.8.jar"), "vanilla");

    // Both packages are now stored locally, yet without the index the command has to fail; it does
    // not fall back to listing the folder.
    fs::remove(m_sandbox.file("www/servers/index.txt"));
    const qk::test::ProgramRun missing =
        qk::test::runProgram(program(), {"--root", root(), "packages"}, variables);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("packages: the package index cannot be fetched"), std::string::npos)
        << missing.err;
}

// The commands that may download hand a fresh program folder the built
// upgrader, as download does.
TEST_F(ServerCliTest, JavaAndInstallGiveAFolderWithoutAnUpgraderTheBuiltOne) {
    if (UPGRADER == nullptr) {
        GTEST_SKIP() << "the Upgrader program is not built (QK_UI=OFF)";
    }
    settings("java.path{" + m_java + "}");
    const qk::test::ProgramRun java = run({"java"});
    ASSERT_EQ(java.exitCode, 0) << java.err;
    // The java command found its runtime and had nothing to download, so the copy is only laid
    // ready under the name Upgrader.ex_. The install below does download, and after it an
    // executable Upgrader must exist.
    EXPECT_EQ(qk::test::Sandbox::read(root() + "/Upgrader.ex_"), qk::test::Sandbox::read(UPGRADER));

    // Taken away so that install has to supply the copy itself and cannot live on what the java
    // run left behind.
    fs::remove(root() + "/Upgrader.ex_");
    qk::test::ResourceStandIn server(m_sandbox.file("www"));
    qk::test::ZipWriter zip;
    zip.file("minecraft_server.1.8.jar", "vanilla");
    fs::create_directories(m_sandbox.file("www/servers"));
    ASSERT_TRUE(zip.save(m_sandbox.file("www/servers/[原版]1.8.zip")));
    m_sandbox.write("program/config.cfg", "rc_servers_url{" + server.url("/servers/") + "}");
    std::vector<std::pair<std::string, std::string>> variables = env();
    variables.push_back({"QT_QPA_PLATFORM", "offscreen"});
    variables.push_back({"QK_UPGRADER_LINGER_MS", "0"});
    variables.push_back({"XDG_RUNTIME_DIR", root() + "/appdata/ZOLV"});
    fs::create_directories(m_sandbox.file("home"));
    const qk::test::ProgramRun installed =
        qk::test::runProgram(program(), {"--root", root(), "install", "[原版]1.8"}, variables);
    ASSERT_EQ(installed.exitCode, 0) << installed.err;
    EXPECT_EQ(qk::test::Sandbox::read(root() + "/server/minecraft_server.1.8.jar"), "vanilla");
    EXPECT_EQ(access((root() + "/Upgrader").c_str(), X_OK), 0);
}
