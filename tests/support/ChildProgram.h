#pragma once

// A program run as a child by a test: argument list, extra environment,
// standard output and error collected, a bounded wait. Header-only.

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qk::test {

class ChildProgram {
public:
    // arguments[0] is the program's path; environment holds "NAME=value"
    // entries set (or replaced) on top of the test's own environment.
    ChildProgram(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {}) {
        int out[2], err[2];
        if (arguments.empty() || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            return;
        }
        std::vector<std::string> words = arguments;
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        // Built before the fork: the child only calls what is safe there.
        std::vector<std::string> settings = environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string current = *entry;
            bool replaced = false;
            for (const std::string& setting : environment) {
                replaced = replaced || current.substr(0, current.find('=') + 1) ==
                                           setting.substr(0, setting.find('=') + 1);
            }
            if (!replaced) {
                settings.push_back(current);
            }
        }
        std::vector<char*> envp;
        for (std::string& setting : settings) {
            envp.push_back(setting.data());
        }
        envp.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
            dup2(devNull, 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }
    ~ChildProgram() {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) {
            ::close(m_out);
        }
        if (m_err >= 0) {
            ::close(m_err);
        }
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool started() const { return m_pid > 0; }
    void signal(int number) {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, number);
        }
    }
    // The exit status (128 + the signal after a kill), or -1 when the child
    // did not end within ms (it is then killed).
    int wait(int ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (m_pid > 0 && !m_reaped) {
            drain(10);
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_reaped = true;
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, nullptr, 0);
                m_reaped = true;
                m_status = -1;
                break;
            }
        }
        drain(0);
        return m_status;
    }
    // Reads what the child wrote so far.
    void drain(int ms) {
        for (;;) {
            pollfd p[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
            if (poll(p, 2, ms) <= 0) {
                return;
            }
            ms = 0;
            bool any = false;
            for (int i = 0; i < 2; ++i) {
                if (p[i].revents & (POLLIN | POLLHUP)) {
                    char buf[4096];
                    ssize_t n = read(p[i].fd, buf, sizeof buf);
                    if (n > 0) {
                        (i == 0 ? m_stdout : m_stderr).append(buf, static_cast<size_t>(n));
                        any = true;
                    }
                }
            }
            if (!any) {
                return;
            }
        }
    }
    const std::string& out() const { return m_stdout; }
    const std::string& err() const { return m_stderr; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    bool m_reaped = false;
    int m_status = -1;
    std::string m_stdout;
    std::string m_stderr;
};

} // namespace qk::test
