// The command-line forward program, run as a child against the stand-in,
// directly and through a real HTTP proxy.

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/net/RawPeer.h"
#include "tests/support/TestSupport.h"
#include "tests/webtask/support/StandInServer.h"

namespace {

// Starts the program with its standard output on a pipe, gathers that text in m_text and reaps the
// child once, either in stop() or in the destructor.
class CliProcess {
public:
    CliProcess(const std::string& server, const std::string& key, int port)
        : CliProcess(std::vector<std::string>{server, key, std::to_string(port)}) {}
    explicit CliProcess(const std::vector<std::string>& args) {
        std::string program = qk::test::binaryDir() + "/webtask/tools/qk_forward_cli";
        // argv points into program and copies, which both stay alive until execv. It is built
        // before fork because the child of a process with running threads should make only
        // async-signal-safe calls.
        std::vector<char*> argv{program.data()};
        std::vector<std::string> copies = args;
        for (std::string& arg : copies) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        int out[2];
        // O_CLOEXEC closes both pipe ends at execv; the copy that dup2 puts on descriptor 1 does
        // not inherit the flag and stays open as the program's output. When no pipe can be made,
        // m_pid stays -1 and stop() gives -1.
        if (pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            execv(program.c_str(), argv.data());
            // Reached only when execv fails. _exit ends the child without flushing the test
            // binary's copied buffers or running its exit handlers.
            _exit(127);
        }
        // The parent drops its write end, or read would never report the end of the output after
        // the child exits.
        close(out[1]);
        m_out = out[0];
    }
    ~CliProcess() {
        // Once reaped, the pid may belong to another process, so it must not be signalled again.
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) {
            close(m_out);
        }
    }
    // The exit status after the signal, or -1 when it did not end in time.
    int stop(int signal, int ms) {
        // Without a child, kill(-1) would signal every process of the user.
        if (m_pid <= 0 || m_reaped) {
            return -1;
        }
        kill(m_pid, signal);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            // Reading while waiting keeps the pipe from filling up, which would block the
            // program's output and with it its exit.
            drain(10);
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_reaped = true;
                drain(0);
                // A death by signal maps to 128 plus its number, as in a shell: SIGTERM (15) gives
                // 143, so it cannot pass for a clean exit of 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }
    // Reads what the program printed so far.
    const std::string& drain(int ms) {
        pollfd p{m_out, POLLIN, 0};
        // Only the first poll waits, up to ms; after a read the limit is 0, so the loop stops once
        // the pipe is empty. At the end of the output poll keeps reporting the hang-up, and the
        // break on n <= 0 ends the loop.
        while (poll(&p, 1, ms) > 0) {
            char buf[4096];
            ssize_t n = read(m_out, buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            m_text.append(buf, static_cast<size_t>(n));
            ms = 0;
        }
        return m_text;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    bool m_reaped = false;
    std::string m_text;
};

// The path of an installed program, or empty.
std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    // The system folders are added because a user's PATH often lacks the sbin ones; entries of
    // PATH are tried first.
    std::string dirs = std::string(path != nullptr ? path : "") + ":/usr/sbin:/usr/bin:/sbin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string candidate = dir + "/" + name;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return std::string();
}

// tinyproxy in the foreground on 127.0.0.1, allowing CONNECT to any port,
// its log in the sandbox.
class Tinyproxy {
public:
    Tinyproxy(const std::string& program, const qk::test::Sandbox& sandbox) : m_port(qk::test::freePort()) {
        m_log = sandbox.file("tinyproxy.log");
        std::string config = sandbox.write("tinyproxy.conf", "Port " + std::to_string(m_port) +
                                                                 "\nListen 127.0.0.1\nTimeout 60\n"
                                                                 "Allow 127.0.0.1\nMaxClients 20\n"
                                                                 "LogLevel Info\n");
        m_pid = fork();
        if (m_pid == 0) {
            int log = open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(log, 1);
            dup2(log, 2);
            execl(program.c_str(), program.c_str(), "-d", "-c", config.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Tinyproxy() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Tinyproxy(const Tinyproxy&) = delete;
    Tinyproxy& operator=(const Tinyproxy&) = delete;

    int port() const { return m_port; }
    std::string log() const { return qk::test::Sandbox::read(m_log); }

private:
    int m_port;
    pid_t m_pid = -1;
    std::string m_log;
};

} // namespace

// The parameter is the number of the signal that stops the program.
class ForwardCliTest : public ::testing::TestWithParam<int> {};

TEST_P(ForwardCliTest, RunsOneForwardAndStopsCleanlyOnASignal) {
    qk::test::StandInServer server;
    server.answerBindAndPing();
    CliProcess cli(server.address(), "cli-key-secret", 25565);
    int conn = server.accept();
    ASSERT_GT(conn, 0);
    auto bind = server.expect(conn);
    EXPECT_EQ(bind.cmd(), "bind");
    EXPECT_EQ(bind.get("key"), "cli-key-secret");
    ASSERT_TRUE(qk::test::waitFor([&] { return cli.drain(10).find("> 在线") != std::string::npos; }));
    EXPECT_EQ(cli.stop(GetParam(), qk::test::HANG_MS), 0);
    EXPECT_EQ(server.expectSkipping(conn, {"ping"}).cmd(), "unbind");
    const std::string& out = cli.drain(0);
    EXPECT_NE(out.find("<cli-***> 启动转发任务 [TCP] 127.0.0.1:25565"), std::string::npos) << out;
    EXPECT_NE(out.find("<cli-***> 停止转发任务 [TCP] 127.0.0.1:25565"), std::string::npos) << out;
    EXPECT_EQ(out.find("cli-key-secret"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Signals, ForwardCliTest, ::testing::Values(SIGINT, SIGTERM));

TEST(ForwardCliProxyTest, RelaysThroughARealHttpProxy) {
    std::string program = findProgram("tinyproxy");
    if (program.empty()) {
        GTEST_SKIP() << "tinyproxy is not installed";
    }
    qk::test::Sandbox sandbox;
    Tinyproxy proxy(program, sandbox);
    ASSERT_TRUE(qk::test::waitFor([&] {
        return qk::test::rawConnect(static_cast<uint16_t>(proxy.port())).valid();
    })) << proxy.log();
    qk::test::StandInServer server;
    server.answerBindAndPing();
    qk::test::LocalTcpPeer echo;
    std::string proxyUrl = "https://127.0.0.1:" + std::to_string(proxy.port());
    CliProcess cli({"--proxy", proxyUrl, server.address(), "proxy-key-1", std::to_string(echo.port())});
    int conn = server.accept();
    ASSERT_GT(conn, 0) << proxy.log();
    EXPECT_EQ(server.expect(conn).cmd(), "bind");
    ASSERT_TRUE(qk::test::waitFor([&] { return cli.drain(10).find("> 在线") != std::string::npos; }));
    EXPECT_NE(cli.drain(0).find(", 代理: " + proxyUrl), std::string::npos) << cli.drain(0);
    // The tunnel connection is the proxy's CONNECT to the stand-in.
    EXPECT_NE(proxy.log().find("CONNECT " + server.address()), std::string::npos) << proxy.log();

    // A remote player's bytes go to the local server and its echo comes back,
    // all through the proxied tunnel.
    server.manage(conn, 5, 0);
    server.send(conn, {{"do", "channel_connect"}, {"cid", "5"}, {"orig_addr", "203.0.113.5:4000"}});
    auto ack = server.expectSkipping(conn, {"ping"});
    ASSERT_EQ(ack.cmd(), "channel_ack_connect");
    ASSERT_EQ(ack.get("connected"), "true");
    server.send(conn, {{"do", "channel_recv"}, {"cid", "5"}, {"length", "65536"}});
    std::string data = qk::test::patternBytes(200000, 5);
    server.push(conn, 5, data);
    ASSERT_TRUE(qk::test::waitFor([&] { return server.received(conn, 5).size() >= data.size(); }));
    EXPECT_TRUE(server.received(conn, 5) == data);

    EXPECT_EQ(cli.stop(SIGTERM, qk::test::HANG_MS), 0);
    EXPECT_EQ(server.expectSkipping(conn, {"ping", "channel_shutdown"}).cmd(), "unbind");
}
