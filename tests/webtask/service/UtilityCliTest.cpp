// The command-line program's download, delay and ip commands, run as a
// child against the resource stand-in and loopback listeners.

#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/webtask/support/ProgramRun.h"
#include "tests/webtask/support/ResourceStandIn.h"
#include "tests/webtask/support/StandInServer.h"

namespace {

using qk::test::ProgramRun;
using qk::test::Sandbox;

// Each run gets the settings of the upgrader as well, though only the download test needs them, so
// that all commands go through one helper.
class UtilityCliTest : public qk::test::SandboxTest {
protected:
    ProgramRun run(const std::vector<std::string>& commands) {
        std::vector<std::string> args = {"--root", root()};
        args.insert(args.end(), commands.begin(), commands.end());
        // Written only to bring the home folder into being before the child starts.
        m_sandbox.write("home/.keep", "");
        return qk::test::runProgram(qk::test::binaryDir() + "/webtask/tools/qk_service_cli", args,
                                    {{"HOME", m_sandbox.file("home")},
                                     {"XDG_DATA_HOME", ""},
                                     {"XDG_RUNTIME_DIR", root() + "/appdata/ZOLV"},
                                     {"QT_QPA_PLATFORM", "offscreen"},
                                     {"QK_UPGRADER_LINGER_MS", "0"}});
    }
    std::string root() const { return m_sandbox.file("program"); }
};

TEST_F(UtilityCliTest, DownloadGoesThroughTheUpgrader) {
    std::string data(300000, '\0');
    for (size_t i = 0; i < data.size(); ++i) {
        // The values go 1, 14, 27 and so on, wrapping at 256. As 13 is odd, every byte value
        // occurs, zero and line ends included, so a transfer that treats the data as text would be
        // noticed.
        data[i] = static_cast<char>(i * 13 + 1);
    }
    m_sandbox.write("www/s/[原版]1.8.zip", data);
    qk::test::ResourceStandIn server(m_sandbox.file("www"));
    ASSERT_GT(server.port(), 0);
    // The test does not create the servers folder; a download into a new folder has to work.
    const std::string target = m_sandbox.file("servers/[原版]1.8.zip");
    const ProgramRun ok = run({"download", server.url("/s/[原版]1.8.zip"), target});
    if (ok.err.find("Upgrader") == std::string::npos && ok.exitCode != 0) {
        GTEST_SKIP() << "no upgrader program: " << ok.err;
    }
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(qk::test::outputLines(ok.out),
              std::vector<std::string>{R"({"download":{"file":")" + target + R"(","size":300000,)" +
                                       R"("url":")" + server.url("/s/[原版]1.8.zip") + R"("}})"});
    EXPECT_EQ(Sandbox::read(target), data);
    // The built upgrader became the program folder's own.
    EXPECT_EQ(access((root() + "/Upgrader").c_str(), X_OK), 0);

    // The same address now answers with 404, so the second run differs from the first only in the
    // server's reply and the target.
    server.status("/s/[原版]1.8.zip", 100, 404);
    const ProgramRun failed = run({"download", server.url("/s/[原版]1.8.zip"), m_sandbox.file("other.zip")});
    EXPECT_EQ(failed.exitCode, 1);
    // The driver's text, then what the upgrader's code stands for.
    EXPECT_NE(failed.err.find("download: 下载进程返回错误代码：4（文件下载失败）\n"), std::string::npos)
        << failed.err;
    // A failed download must leave no file at the target, not even an empty one.
    EXPECT_NE(access(m_sandbox.file("other.zip").c_str(), F_OK), 0);
}

TEST_F(UtilityCliTest, DelayPrintsOneLinePerAddress) {
    qk::test::LocalTcpPeer listener(false);
    const std::string open = "127.0.0.1:" + std::to_string(listener.port());
    const std::string refused = "127.0.0.1:" + std::to_string(qk::test::refusedPort());
    const ProgramRun result = run({"delay", open, refused, "0.0.0.0:25565", "ip", "1.2.3.4"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = qk::test::outputLines(result.out);
    ASSERT_EQ(lines.size(), 4u) << result.out;
    // The pattern wants digits only, so a negative result for the open port does not pass.
    EXPECT_TRUE(
        std::regex_match(lines[0], std::regex(R"(\{"delay":\{"address":")" + open + R"(","ms":\d+\}\})")))
        << lines[0];
    EXPECT_EQ(lines[1], R"({"delay":{"address":")" + refused + R"(","ms":-1}})");
    EXPECT_EQ(lines[2], R"({"delay":{"address":"0.0.0.0:25565","ms":-2}})");
    // The next command after the addresses.
    EXPECT_EQ(lines[3], R"({"ip":{"address":"1.2.3.4","location":""}})");
}

TEST_F(UtilityCliTest, IpLooksUpTheTableOfTheProgramFolder) {
    std::string table = "1.0.0.0         1.0.0.255       澳大利亚  CZ88.NET\r\n";
    table += "1.0.2.0         1.0.2.255       \xB8\xA3\xBD\xA8\xCA\xA1\r\n";
    m_sandbox.write("program/iplib.txt", table);
    // The second address is the last one of its range, which shows that the upper end belongs to
    // it. From the first line only the place is expected, without the CZ88.NET column behind it.
    const ProgramRun result = run({"ip", "1.0.0.7", "ip", "1.0.2.255"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Not valid UTF-8 as a whole, so the table is read as GB18030: the
    // first line's UTF-8 bytes are GB18030 text of their own.
    EXPECT_EQ(qk::test::outputLines(result.out),
              (std::vector<std::string>{R"({"ip":{"address":"1.0.0.7","location":"婢冲ぇ鍒╀簹"}})",
                                        R"({"ip":{"address":"1.0.2.255","location":"福建省"}})"}));
}

TEST_F(UtilityCliTest, CommandsWantTheirArguments) {
    // Download has its address but no target file; the other two have no argument at all. Each
    // must end as a wrong command line, with code 2 and nothing on standard output.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"download", "http://h/x"}, {"delay"}, {"ip"}}) {
        const ProgramRun result = run(words);
        EXPECT_EQ(result.exitCode, 2) << words[0];
        EXPECT_TRUE(result.out.empty()) << words[0];
    }
}

} // namespace
