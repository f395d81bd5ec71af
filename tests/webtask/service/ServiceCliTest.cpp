// The command-line program of the services, run as a child against the
// stand-in account web API.

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/webtask/support/ApiStandIn.h"
#include "tests/webtask/support/InteractiveProgram.h"
#include "tests/webtask/support/ProgramRun.h"

namespace {

using qk::test::ApiStandIn;
using qk::test::ProgramRun;

class ServiceCliTest : public qk::test::SandboxTest {
protected:
    ProgramRun run(const std::vector<std::string>& commands) {
        std::vector<std::string> args = {"--root", root()};
        args.insert(args.end(), commands.begin(), commands.end());
        return runRaw(args);
    }
    ProgramRun runRaw(const std::vector<std::string>& args) {
        // A home of the sandbox's own, to see that nothing lands there.
        return qk::test::runProgram(
            qk::test::binaryDir() + "/webtask/tools/qk_service_cli", args,
            {{"ZOLV_API_HOST", m_api.host()}, {"HOME", m_sandbox.path() + "/home"}, {"XDG_DATA_HOME", ""}});
    }
    std::string root() const { return m_sandbox.path() + "/program"; }

    ApiStandIn m_api;
};

TEST_F(ServiceCliTest, RunsEveryAccountCommandInOneSession) {
    m_api.set("tunnel_servers", R"([{"id":3,"is_active":true,"caption":"线路","domain":"t.test",)"
                                R"("connect_host":"127.0.0.1","connect_port":7000}])");
    // The scripted fields are not in alphabetical order, but the printed ones are expected to be:
    // rc_servers_url is given before new_version and comes out after it.
    m_api.set("broadcasts", R"([{"title":"公告","url":"http://a/","color":""}])");
    m_api.set("config", R"({"rc_servers_url":"http://r/","new_version":"0.2.3"})");
    const ProgramRun result =
        run({"login", "demo", "demo123", "config", "broadcasts", "servers", "create-forward", "3", "forwards",
             "remove-forward", "1", "forwards", "logout"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = qk::test::outputLines(result.out);
    // One line for each of the nine commands, in the order of the command line.
    ASSERT_EQ(lines.size(), 9u) << result.out;
    EXPECT_EQ(lines[0], R"({"user":{"create_time":1700000000,"id":1,"name":"demo","status":"正常"}})");
    EXPECT_EQ(lines[1], R"({"config":{"new_version":"0.2.3","rc_servers_url":"http://r/"}})");
    EXPECT_EQ(lines[2], R"({"broadcasts":[{"color":"","title":"公告","url":"http://a/"}]})");
    EXPECT_EQ(lines[3],
              R"({"tunnel_servers":[{"caption":"线路","connect_host":"127.0.0.1","connect_port":7000,)"
              R"("domain":"t.test","id":3,"is_active":true}]})");
    // A pattern, because the times and the key differ from run to run. Of the key only the first
    // four hex digits may be printed, followed by three asterisks.
    const std::regex forward(
        R"(\{"forward":\{"create_time":\d+,"id":1,"tunnel_bind_port":20001,)"
        R"("tunnel_caption":"线路","tunnel_connect_host":"127.0.0.1","tunnel_connect_port":7000,)"
        R"("tunnel_domain":"t.test","tunnel_key":"[0-9a-f]{4}\*\*\*","tunnel_server_id":3,)"
        R"("update_time":\d+,"user_id":1\}\})");
    EXPECT_TRUE(std::regex_match(lines[4], forward)) << lines[4];
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(lines[5].rfind(R"({"forwards":[{"create_time":)", 0), 0u) << lines[5];
    EXPECT_EQ(lines[6], R"({"removed":1})");
    EXPECT_EQ(lines[7], R"({"forwards":[]})");
    EXPECT_EQ(lines[8], R"({"logout":true})");

    // One login for the whole run; the key and the password never appear.
    const std::vector<qk::test::ApiRequest> requests = m_api.requests();
    // Nine commands make ten requests, since login sends one for the login itself and one for the
    // account.
    ASSERT_EQ(requests.size(), 10u);
    EXPECT_EQ(requests[0].get("do"), "login");
    for (const auto& request : requests) {
        EXPECT_EQ(request.conn, requests[0].conn);
    }
    // A run of 32 hex digits would be an unmasked key; the four digits before the asterisks do not
    // match. Both output streams are searched, so an error text cannot leak it either.
    EXPECT_FALSE(std::regex_search(result.out + result.err, std::regex("[0-9a-f]{32}")));
    EXPECT_EQ((result.out + result.err).find("demo123"), std::string::npos);
    // No session is left on the service, so logout really reached it and did not just print its
    // line.
    EXPECT_EQ(m_api.sessions(), 0);

    // The named paths lie below --root and nothing below the home folder.
    EXPECT_EQ(qk::test::Sandbox::read(root() + "/config.cfg"), "new_version{0.2.3}rc_servers_url{http://r/}");
    EXPECT_NE(qk::test::Sandbox::read(root() + "/appdata/ZOLV/properties.cfg").find("client.sign{"),
              std::string::npos);
    EXPECT_EQ(requests[0].get("sign").size(), 32u);
    EXPECT_NE(access((m_sandbox.path() + "/home").c_str(), F_OK), 0);
}

TEST_F(ServiceCliTest, AFailingCommandEndsTheRunWithItsErrorText) {
    struct Case {
        std::vector<std::string> commands;
        std::function<void(ApiStandIn&)> script;
        int printed;
        // Requests that reach the service (login asks for the account too).
        int requests;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"login", "demo", "wrong", "servers"}, [](ApiStandIn&) {}, 0, 1, "login: 用户名或密码错误 (code 1)"},
        {{"login", "demo", "demo123", "forwards", "servers"},
         [](ApiStandIn& api) { api.expire("enum_forwards"); },
         1,
         3,
         "forwards: 登录已失效，请重新登录 (code 101)"},
        {{"servers"}, [](ApiStandIn&) {}, 0, 1, "servers: 请先登录 (code 101)"},
        {{"config", "broadcasts"},
         [](ApiStandIn& api) { api.raw("load_config", 404, "Not Found", ""); },
         0,
         1,
         "config: 404-Not Found"},
        {{"broadcasts", "config"},
         [](ApiStandIn& api) { api.raw("load_broadcasts", 200, "OK", "oops"); },
         0,
         1,
         "broadcasts: Bad JSON (code -1)"},
        {{"login", "demo", "demo123", "create-forward", "99"},
         [](ApiStandIn&) {},
         1,
         3,
         "create-forward: 隧道服务器不存在 (code 3)"},
        {{"login", "demo", "demo123", "remove-forward", "x1"},
         [](ApiStandIn&) {},
         1,
         2,
         "remove-forward: not a forward id: x1"},
    };
    for (const Case& c : cases) {
        c.script(m_api);
        const int before = m_api.count();
        const ProgramRun result = run(c.commands);
        EXPECT_EQ(result.exitCode, 1) << c.error;
        EXPECT_EQ(qk::test::outputLines(result.out).size(), static_cast<size_t>(c.printed)) << result.out;
        // Only the last line of the error output is compared; the program may write other lines
        // before it.
        EXPECT_EQ(qk::test::outputLines(result.err).back(), c.error);
        // Nothing after the failing command reached the service.
        EXPECT_EQ(m_api.count() - before, c.requests) << c.error;
        EXPECT_EQ(result.err.find("demo123"), std::string::npos);
    }
}

TEST_F(ServiceCliTest, AWrongCommandLineRunsNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"--root", root(), "bogus"},
        {"--root", root(), "login", "demo"},
        {"--root", root(), "config", "create-forward"},
        {"--root", root()},
        {"--root"},
        {},
    };
    for (const auto& args : cases) {
        const ProgramRun result = runRaw(args);
        // Code 2 marks a wrong command line, as distinct from the 1 of a command that ran and
        // failed.
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_TRUE(result.out.empty());
        EXPECT_NE(result.err.find("usage:"), std::string::npos);
        EXPECT_NE(result.err.find("  create-forward SERVER_ID"), std::string::npos);
    }
    EXPECT_EQ(m_api.count(), 0);
}

// "-" for the password: the first line of standard input, so the password
// never stands in the command line that every user of the machine can read.
TEST_F(ServiceCliTest, ThePasswordCanComeFromStandardInput) {
    // The texts in out and err are pieces to be found in the output, not the whole of it.
    struct Case {
        std::string input;
        int exitCode;
        std::string out;
        std::string err;
    };
    // Only the first line counts, so "the rest" is ignored, and the carriage return of a CRLF line
    // end must not become part of the password. No input at all gets its own message, so it is not
    // mistaken for a wrong password.
    const Case cases[] = {
        {"demo123\nthe rest\n", 0,
         "{\"user\":{\"create_time\":1700000000,\"id\":1,\"name\":\"demo\",\"status\":\"正常\"}}\n"
         "{\"logout\":true}\n",
         ""},
        {"demo123\r\n", 0, "{\"logout\":true}\n", ""},
        {"wrong\n", 1, "", "login: "},
        {"", 1, "", "login: no password on standard input"},
    };
    for (const Case& c : cases) {
        // Started directly, because the run helper offers no way to write to the child's input.
        qk::test::InteractiveProgram cli(
            qk::test::binaryDir() + "/webtask/tools/qk_service_cli",
            {"--root", root(), "login", "demo", "-", "logout"},
            {{"ZOLV_API_HOST", m_api.host()}, {"HOME", m_sandbox.path() + "/home"}, {"XDG_DATA_HOME", ""}});
        ASSERT_TRUE(c.input.empty() || cli.write(c.input));
        // Closing gives the child its end of file. In the row without input this is all it gets,
        // and without it the program would wait for a line until the time limit.
        cli.closeInput();
        EXPECT_EQ(cli.wait(30000), c.exitCode) << c.input << cli.err();
        EXPECT_NE(cli.out().find(c.out), std::string::npos) << c.input << cli.out();
        EXPECT_NE(cli.err().find(c.err), std::string::npos) << c.input << cli.err();
        EXPECT_EQ((cli.out() + cli.err()).find("demo123"), std::string::npos);
    }
}

} // namespace
