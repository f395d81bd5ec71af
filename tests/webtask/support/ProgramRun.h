#pragma once

// Runs a helper program as a child with its arguments and extra environment
// and collects its exit code and both outputs. A program that outlives the
// limit is killed and reported with exit code -1, so a hang fails the test.

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qk::test {

// The argument vector for execv, built before the fork: a forked child of a
// threaded process should allocate as little as it can.
inline std::vector<char*> childArgv(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

// In the forked child: sets the variables (an empty value unsets the
// variable) and runs the program; exit code 127 when it cannot.
[[noreturn]] inline void execChild(const std::string& program, std::vector<char*>& argv,
                                   const std::vector<std::pair<std::string, std::string>>& env) {
    for (const auto& [name, value] : env) {
        if (value.empty()) {
            unsetenv(name.c_str());
        } else {
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    execv(program.c_str(), argv.data());
    _exit(127);
}

// After a poll of a child's output pipes: one read from each that is ready,
// into its sink; a pipe at its end is closed and its descriptor set to -1.
// The number of pipes still open.
inline int readReadyPipes(pollfd* fds, std::string* const* sinks, int count) {
    int open = 0;
    for (int i = 0; i < count; ++i) {
        if (fds[i].fd >= 0 && fds[i].revents != 0) {
            char chunk[4096];
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
        open += fds[i].fd >= 0 ? 1 : 0;
    }
    return open;
}

struct ProgramRun {
    // The exit code; -1 when it was killed at the limit or could not start.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The lines of a program's output, without their line ends.
inline std::vector<std::string> outputLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// env: variables set for the child (an empty value unsets the variable).
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::pair<std::string, std::string>>& env = {},
                             int limitMs = 60000) {
    ProgramRun run;
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        return run;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return run;
    }
    std::vector<char*> argv = childArgv(program, args);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        execChild(program, argv, env);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (pid < 0) {
        ::close(out[0]);
        ::close(err[0]);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    bool killed = false;
    while (open > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (poll(fds, 2, static_cast<int>(left)) <= 0) {
            continue;
        }
        open = readReadyPipes(fds, sinks, 2);
    }
    for (const pollfd& p : fds) {
        if (p.fd >= 0) {
            ::close(p.fd);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!killed && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    return run;
}

} // namespace qk::test
