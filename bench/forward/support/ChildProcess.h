#pragma once

// A program of the comparison run as a child process: started by exec (so a
// multi-threaded benchmark never runs code in a forked copy of itself),
// optionally pinned to one CPU, its standard output readable line by line,
// and its CPU time and memory read from /proc while it runs.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

class ChildProcess {
public:
    // cpu < 0: not pinned.
    ChildProcess(const std::vector<std::string>& argv, int cpu) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        std::vector<char*> args;
        std::vector<std::string> copies = argv;
        for (std::string& arg : copies) {
            args.push_back(arg.data());
        }
        args.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            if (cpu >= 0) {
                cpu_set_t set;
                CPU_ZERO(&set);
                CPU_SET(cpu, &set);
                sched_setaffinity(0, sizeof set, &set);
            }
            int devNull = open("/dev/null", O_RDWR);
            dup2(devNull, 0);
            dup2(out[1], 1);
            execvp(args[0], args.data());
            _exit(127);
        }
        close(out[1]);
        m_out = out[0];
    }
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    bool isRunning() { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }

    // The next line of output, or false once ms have passed.
    bool readLine(std::string* line, int ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            size_t nl = m_buffer.find('\n');
            if (nl != std::string::npos) {
                *line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{m_out, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            char chunk[4096];
            ssize_t n = read(m_out, chunk, sizeof chunk);
            if (n <= 0) {
                return false;
            }
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }
    // Waits for a line that begins with the prefix; the rest of it.
    bool waitFor(const std::string& prefix, std::string* rest, int ms) {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now())
                                            .count());
            if (!readLine(&line, left > 0 ? left : 1)) {
                return false;
            }
            if (line.compare(0, prefix.size(), prefix) == 0) {
                *rest = line.substr(prefix.size());
                return true;
            }
        }
        return false;
    }

    // CPU seconds of the process, its threads and every descendant, alive or
    // reaped (a forking relay runs each connection in a child).
    double cpuSeconds() const {
        return m_pid > 0 ? _treeTicks(m_pid) / static_cast<double>(sysconf(_SC_CLK_TCK)) : 0;
    }
    // Waits (at most ms) until the process has no live child: a forking
    // relay's connection processes have ended and been reaped, so their CPU
    // time is in the parent's.
    void settle(int ms) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (m_pid > 0 && _hasChildren(m_pid) && std::chrono::steady_clock::now() < deadline) {
            usleep(2000);
        }
    }
    // Resident and peak resident memory in KiB.
    long residentKiB() const { return _statusField("VmRSS"); }
    long peakKiB() const { return _statusField("VmHWM"); }

    void stop() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            for (int i = 0; i < 200 && waitpid(m_pid, nullptr, WNOHANG) == 0; ++i) {
                usleep(5000);
            }
            if (waitpid(m_pid, nullptr, WNOHANG) == 0) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, nullptr, 0);
            }
            m_pid = -1;
        }
        if (m_out >= 0) {
            close(m_out);
            m_out = -1;
        }
    }

private:
    // utime + stime + cutime + cstime of one process, and its parent.
    static bool _stat(pid_t pid, long long* ticks, pid_t* parent) {
        std::string path = "/proc/" + std::to_string(pid) + "/stat";
        FILE* f = std::fopen(path.c_str(), "r");
        if (f == nullptr) {
            return false;
        }
        char text[1024] = {};
        size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        text[n] = '\0';
        const char* p = std::strrchr(text, ')');
        if (p == nullptr) {
            return false;
        }
        // Fields after the name: state ppid ... utime(12) stime(13) cutime(14) cstime(15).
        long long field[16] = {};
        char state = 0;
        int count = std::sscanf(p + 2, "%c %lld %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld %lld %lld",
                                &state, &field[1], &field[12], &field[13], &field[14], &field[15]);
        if (count != 6) {
            return false;
        }
        *ticks = field[12] + field[13] + field[14] + field[15];
        *parent = static_cast<pid_t>(field[1]);
        return true;
    }
    static std::vector<pid_t> _children(pid_t root) {
        std::vector<pid_t> children;
        DIR* dir = opendir("/proc");
        if (dir == nullptr) {
            return children;
        }
        while (dirent* entry = readdir(dir)) {
            pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            long long ticks = 0;
            pid_t parent = 0;
            if (pid > 0 && pid != root && _stat(pid, &ticks, &parent) && parent == root) {
                children.push_back(pid);
            }
        }
        closedir(dir);
        return children;
    }
    static bool _hasChildren(pid_t root) { return !_children(root).empty(); }
    static long long _treeTicks(pid_t root) {
        long long total = 0;
        pid_t parent = 0;
        if (!_stat(root, &total, &parent)) {
            return 0;
        }
        std::vector<pid_t> children = _children(root);
        for (pid_t child : children) {
            total += _treeTicks(child);
        }
        return total;
    }
    long _statusField(const char* field) const {
        std::string path = "/proc/" + std::to_string(m_pid) + "/status";
        FILE* f = std::fopen(path.c_str(), "r");
        if (f == nullptr) {
            return -1;
        }
        char line[256];
        long value = -1;
        size_t n = std::strlen(field);
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
                value = std::atol(line + n + 1);
            }
        }
        std::fclose(f);
        return value;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
};

} // namespace bench
