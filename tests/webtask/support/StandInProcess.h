#pragma once

// A Python stand-in of this folder run as a child and driven line by line:
// it first prints "port N", then answers every command line with one line.
// Header-only: shared by the forward, task and service test binaries.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/net/RawPeer.h"

namespace qk::test {

// Values on the stand-ins' command lines are hexadecimal bytes.
inline std::string toHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string fromHex(const std::string& hex) {
    std::string out;
    out.reserve(hex.size() / 2);
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
    }
    return out;
}

// A TCP socket bound to 127.0.0.1 on a port the system picks (written to
// *port), listening with that backlog; backlog < 0: bound only.
inline int loopbackListener(int backlog, int* port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (backlog >= 0) {
        listen(fd, backlog);
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

// A port on 127.0.0.1 that was free a moment ago, for a program that binds it
// itself.
inline int freePort() {
    int port = 0;
    ::close(loopbackListener(-1, &port));
    return port;
}

// Deterministic bytes for order checks.
inline std::string patternBytes(size_t n, unsigned seed) {
    std::string out(n, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = static_cast<char>(x >> 16);
    }
    return out;
}

// The path of a stand-in script of this folder, by its file name.
inline std::string standInScript(const std::string& name) {
    const std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/" + name;
}

class StandInProcess {
public:
    // script: a file name in this folder; arguments follow it.
    explicit StandInProcess(const std::string& script, const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> words = {"python3", "-u", standInScript(script)};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        int toChild[2];
        int fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0) {
            return;
        }
        if (pipe2(fromChild, O_CLOEXEC) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            // The system interpreter: a per-user shim may not be set up for
            // the account that runs the tests.
            execv("/usr/bin/python3", argv.data());
            execvp("python3", argv.data());
            _exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_in = toChild[1];
        m_out = fromChild[0];
        const std::string first = _readLine(10000);
        if (first.rfind("port ", 0) == 0) {
            m_port = std::stoi(first.substr(5));
        }
    }
    ~StandInProcess() {
        if (m_in >= 0) {
            const std::string quit = "quit\n";
            (void)!write(m_in, quit.data(), quit.size());
            ::close(m_in);
        }
        if (m_pid > 0) {
            int status = 0;
            for (int i = 0; i < 200 && waitpid(m_pid, &status, WNOHANG) == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (waitpid(m_pid, &status, WNOHANG) == 0) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
            }
        }
        if (m_out >= 0) {
            ::close(m_out);
        }
    }
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;

    // 0 when the stand-in did not start.
    int port() const { return m_port; }
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

    // One command line, one answer line; the answer waits at most waitMs
    // plus a margin for the command's own time-out.
    std::string command(const std::string& line, int waitMs = 0) {
        const std::string text = line + "\n";
        if (write(m_in, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            return "error write";
        }
        return _readLine(waitMs + 10000);
    }

private:
    std::string _readLine(int ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const size_t nl = m_buffer.find('\n');
            if (nl != std::string::npos) {
                std::string line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return line;
            }
            const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  deadline - std::chrono::steady_clock::now())
                                                  .count());
            if (left <= 0 || m_out < 0) {
                return "error timeout";
            }
            pollfd p{m_out, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) {
                continue;
            }
            char chunk[65536];
            const ssize_t n = read(m_out, chunk, sizeof chunk);
            if (n <= 0) {
                return "error eof";
            }
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_port = 0;
    std::string m_buffer;
};

} // namespace qk::test
