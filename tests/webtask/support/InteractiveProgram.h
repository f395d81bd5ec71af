#pragma once

// A helper program run as a child that a test talks to while it runs: lines
// to its standard input, its standard output read as it comes, signals. The
// child is killed and reaped when the object goes, so a failed test leaves
// nothing behind.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/webtask/support/ProgramRun.h"

namespace qk::test {

class InteractiveProgram {
public:
    // env: variables set for the child (an empty value unsets the variable).
    InteractiveProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env = {}) {
        int in[2];
        int out[2];
        int err[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            return;
        }
        std::vector<char*> argv = childArgv(program, args);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            execChild(program, argv, env);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        m_in = in[1];
        m_out = out[0];
        m_err = err[0];
    }
    ~InteractiveProgram() {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        for (int fd : {m_in, m_out, m_err}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    InteractiveProgram(const InteractiveProgram&) = delete;
    InteractiveProgram& operator=(const InteractiveProgram&) = delete;

    int pid() const { return m_pid; }

    bool write(const std::string& bytes) {
        return m_in >= 0 && ::write(m_in, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // Ends the child's standard input.
    void closeInput() {
        if (m_in >= 0) {
            ::close(m_in);
            m_in = -1;
        }
    }
    void signal(int number) {
        // Without a child, kill(-1) would signal every process of the user.
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, number);
        }
    }

    // Reads until the standard output holds the text (true) or ms pass.
    bool waitForOutput(const std::string& text, int ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (m_outText.find(text) == std::string::npos) {
            const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       deadline - std::chrono::steady_clock::now())
                                       .count();
            if (left <= 0 || !_pump(static_cast<int>(left))) {
                return m_outText.find(text) != std::string::npos;
            }
        }
        return true;
    }
    // The exit code once the child has ended within ms; -1 otherwise.
    int wait(int ms) {
        // Without a child, waitpid(-1) would reap another child of the test.
        if (m_pid <= 0 || m_reaped) {
            return -1;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            _pump(10);
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_reaped = true;
                while (_pump(0)) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }
    const std::string& out() const { return m_outText; }
    const std::string& err() const { return m_errText; }

private:
    // One wait for output on either stream; false when both have ended or
    // nothing came in ms.
    bool _pump(int ms) {
        pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
        if (poll(fds, 2, ms) <= 0) {
            return false;
        }
        std::string* sinks[2] = {&m_outText, &m_errText};
        const int open = readReadyPipes(fds, sinks, 2);
        m_out = fds[0].fd;
        m_err = fds[1].fd;
        return open > 0;
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
    bool m_reaped = false;
    std::string m_outText;
    std::string m_errText;
};

} // namespace qk::test
