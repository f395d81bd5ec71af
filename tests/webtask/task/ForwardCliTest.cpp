// The command-line forward program, run as a child against the stand-in.

#include <chrono>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/webtask/support/StandInServer.h"

namespace {

class CliProcess {
public:
    CliProcess(const std::string& server, const std::string& key, int port) {
        std::string program = qk::test::binaryDir() + "/webtask/tools/qk_forward_cli";
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            std::string portText = std::to_string(port);
            execl(program.c_str(), program.c_str(), server.c_str(), key.c_str(), portText.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        m_out = out[0];
    }
    ~CliProcess() {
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
        kill(m_pid, signal);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            drain(10);
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_reaped = true;
                drain(0);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }
    // Reads what the program printed so far.
    const std::string& drain(int ms) {
        pollfd p{m_out, POLLIN, 0};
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

} // namespace

class ForwardCliTest : public ::testing::TestWithParam<int> {};

TEST_P(ForwardCliTest, RunsOneForwardAndStopsCleanlyOnASignal) {
    qk::test::StandInServer server;
    server.answerBindAndPing();
    CliProcess cli(server.address(), "cli-key-secret", 25565);
    int conn = server.accept(10000);
    ASSERT_GT(conn, 0);
    auto bind = server.expect(conn);
    EXPECT_EQ(bind.cmd(), "bind");
    EXPECT_EQ(bind.get("key"), "cli-key-secret");
    ASSERT_TRUE(qk::test::waitFor([&] { return cli.drain(10).find("> 在线") != std::string::npos; }));
    EXPECT_EQ(cli.stop(GetParam(), 10000), 0);
    EXPECT_EQ(server.expectSkipping(conn, {"ping"}).cmd(), "unbind");
    const std::string& out = cli.drain(0);
    EXPECT_NE(out.find("<cli-***> 启动转发任务 [TCP] 127.0.0.1:25565"), std::string::npos) << out;
    EXPECT_NE(out.find("<cli-***> 停止转发任务 [TCP] 127.0.0.1:25565"), std::string::npos) << out;
    EXPECT_EQ(out.find("cli-key-secret"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Signals, ForwardCliTest, ::testing::Values(SIGINT, SIGTERM));
