#pragma once

// Test-side driver of tunnel_stand_in.py (a tunnel server written on its own
// from the wire format) and small plain-socket peers for the local side.
// Header-only: shared by the forward and the task test binaries.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace qk::test {

// One package as the stand-in saw it: key to raw value bytes. Empty with a
// status of "timeout" or "closed" when none came.
struct StandInPackage {
    std::string status;
    std::map<std::string, std::string> values;

    bool ok() const { return status == "pkg"; }
    std::string get(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
    std::string cmd() const { return get("do"); }
    bool has(const std::string& key) const { return values.count(key) != 0; }
};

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
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
    return out;
}

class StandInServer {
public:
    using Values = std::vector<std::pair<std::string, std::string>>;

    StandInServer() {
        std::string script = std::string(__FILE__);
        script = script.substr(0, script.rfind('/')) + "/tunnel_stand_in.py";
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            // The system interpreter: a per-user shim may not be set up for
            // the account that runs the tests.
            execl("/usr/bin/python3", "python3", "-u", script.c_str(), static_cast<char*>(nullptr));
            execlp("python3", "python3", "-u", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_in = toChild[1];
        m_out = fromChild[0];
        std::string first = _readLine(10000);
        if (first.rfind("port ", 0) == 0)
            m_port = std::stoi(first.substr(5));
    }
    ~StandInServer() {
        if (m_in >= 0) {
            std::string quit = "quit\n";
            (void)!write(m_in, quit.data(), quit.size());
            ::close(m_in);
        }
        if (m_pid > 0) {
            int status = 0;
            for (int i = 0; i < 200 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (waitpid(m_pid, &status, WNOHANG) == 0) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
            }
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    int port() const { return m_port; }
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

    // One command line, one answer line; the answer waits at most
    // waitMs plus a margin for the command's own time-out.
    std::string command(const std::string& line, int waitMs = 0) {
        std::string text = line + "\n";
        if (write(m_in, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return "error write";
        return _readLine(waitMs + 10000);
    }

    // Connection id of the next client, or 0.
    int accept(int ms = 5000) {
        std::string answer = command("accept " + std::to_string(ms), ms);
        return answer.rfind("conn ", 0) == 0 ? std::stoi(answer.substr(5)) : 0;
    }
    StandInPackage expect(int conn, int ms = 5000) {
        StandInPackage pkg;
        std::string answer = command("expect " + std::to_string(conn) + " " + std::to_string(ms), ms);
        size_t space = answer.find(' ');
        pkg.status = answer.substr(0, space);
        if (pkg.status != "pkg")
            return pkg;
        size_t pos = space;
        while (pos != std::string::npos && pos < answer.size()) {
            size_t start = pos + 1;
            size_t end = answer.find(' ', start);
            std::string word =
                answer.substr(start, end == std::string::npos ? std::string::npos : end - start);
            size_t eq = word.find('=');
            if (eq != std::string::npos)
                pkg.values[word.substr(0, eq)] = fromHex(word.substr(eq + 1));
            pos = end;
        }
        return pkg;
    }
    // The next package whose "do" is not one of the skipped commands.
    StandInPackage expectSkipping(int conn, const std::vector<std::string>& skip, int ms = 5000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now())
                                            .count());
            StandInPackage pkg = expect(conn, left > 0 ? left : 0);
            if (!pkg.ok())
                return pkg;
            bool skipped = false;
            for (const std::string& s : skip)
                skipped = skipped || pkg.cmd() == s;
            if (!skipped)
                return pkg;
        }
    }
    int count(int conn) {
        std::string answer = command("count " + std::to_string(conn));
        return answer.rfind("count ", 0) == 0 ? std::stoi(answer.substr(6)) : -1;
    }
    int connections() {
        std::string answer = command("conns");
        return answer.rfind("conns ", 0) == 0 ? std::stoi(answer.substr(6)) : -1;
    }
    bool send(int conn, const Values& values) {
        return command("send " + std::to_string(conn) + _pairs(values)) == "ok";
    }
    bool raw(int conn, const std::string& bytes) {
        return command("raw " + std::to_string(conn) + " " + toHex(bytes)) == "ok";
    }
    // Several packages in one write, so they arrive together.
    bool batch(int conn, const std::vector<Values>& packages) {
        std::string line = "batch " + std::to_string(conn);
        for (size_t i = 0; i < packages.size(); ++i)
            line += (i == 0 ? "" : " |") + _pairs(packages[i]);
        return command(line) == "ok";
    }
    void close(int conn) { command("close " + std::to_string(conn)); }
    void reset(int conn) { command("reset " + std::to_string(conn)); }
    void pause(int conn) { command("pause " + std::to_string(conn)); }
    void resume(int conn) { command("resume " + std::to_string(conn)); }
    // mode: "reply", "quiet" or "drop".
    void rule(const std::string& cmd, const std::string& mode, const Values& reply, int delayMs = 0) {
        std::string line = "rule " + cmd + " " + mode;
        if (delayMs > 0)
            line += " delay=" + std::to_string(delayMs);
        command(line + _pairs(reply));
    }
    void noRule(const std::string& cmd) { command("norule " + cmd); }
    void manage(int conn, long long cid, int window) {
        command("manage " + std::to_string(conn) + " " + std::to_string(cid) + " " + std::to_string(window));
    }
    void push(int conn, long long cid, const std::string& bytes) {
        command("push " + std::to_string(conn) + " " + std::to_string(cid) + " " + toHex(bytes));
    }
    std::string received(int conn, long long cid) {
        std::string answer = command("received " + std::to_string(conn) + " " + std::to_string(cid));
        return answer.rfind("data ", 0) == 0 ? fromHex(answer.substr(5)) : std::string();
    }

    // The usual answers of a tunnel server: bind and ping succeed at once.
    void answerBindAndPing(const std::string& sleepMs = "") {
        Values bind = {{"code", "0"}, {"msg", "ok"}};
        if (!sleepMs.empty())
            bind.push_back({"sleep", sleepMs});
        rule("bind", "reply", bind);
        rule("ping", "quiet", {{"code", "0"}});
        rule("unbind", "reply", {{"code", "0"}});
    }

private:
    static std::string _pairs(const Values& values) {
        std::string out;
        for (const auto& kv : values)
            out += " " + kv.first + "=" + toHex(kv.second);
        return out;
    }
    std::string _readLine(int ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            size_t nl = m_buffer.find('\n');
            if (nl != std::string::npos) {
                std::string line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return line;
            }
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now())
                                            .count());
            if (left <= 0 || m_out < 0)
                return "error timeout";
            pollfd p{m_out, POLLIN, 0};
            if (poll(&p, 1, left) <= 0)
                continue;
            char chunk[65536];
            ssize_t n = read(m_out, chunk, sizeof chunk);
            if (n <= 0)
                return "error eof";
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_port = 0;
    std::string m_buffer;
};

// A local TCP listener on 127.0.0.1 that accepts connections on a thread of
// its own and echoes (or only collects) what each sends. The game server's
// stand-in.
class LocalTcpPeer {
public:
    explicit LocalTcpPeer(bool echo = true) : m_echo(echo) {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(m_listener, 64);
        socklen_t len = sizeof addr;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { _run(); });
    }
    ~LocalTcpPeer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
        for (int fd : m_clients)
            if (fd >= 0)
                ::close(fd);
    }
    LocalTcpPeer(const LocalTcpPeer&) = delete;
    LocalTcpPeer& operator=(const LocalTcpPeer&) = delete;

    int port() const { return m_port; }
    int accepted() const { return m_accepted.load(); }
    int closedByPeer() const { return m_closed.load(); }
    std::string collected() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_collected;
    }
    // Sends bytes to the first accepted connection (from the test thread).
    void sendToFirst(const std::string& bytes) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_outgoing += bytes;
    }
    // Closes every accepted connection (the game server going away).
    void closeAll() { m_closeAll = true; }

private:
    void _run() {
        std::vector<char> buf(65536);
        while (!m_stop) {
            std::vector<pollfd> fds;
            fds.push_back({m_listener, POLLIN, 0});
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (int fd : m_clients)
                    fds.push_back({fd, static_cast<short>(fd >= 0 ? POLLIN : 0), 0});
                if (!m_outgoing.empty() && !m_clients.empty() && m_clients[0] >= 0) {
                    ssize_t n = ::send(m_clients[0], m_outgoing.data(), m_outgoing.size(), MSG_NOSIGNAL);
                    if (n > 0)
                        m_outgoing.erase(0, static_cast<size_t>(n));
                }
            }
            if (m_closeAll.exchange(false)) {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (int& fd : m_clients)
                    if (fd >= 0) {
                        ::close(fd);
                        fd = -1;
                    }
                continue;
            }
            if (poll(fds.data(), fds.size(), 10) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_clients.push_back(fd);
                    ++m_accepted;
                }
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                ssize_t n = ::recv(fds[i].fd, buf.data(), buf.size(), 0);
                std::lock_guard<std::mutex> lock(m_mutex);
                if (n <= 0) {
                    ::close(fds[i].fd);
                    m_clients[i - 1] = -1;
                    ++m_closed;
                    continue;
                }
                m_collected.append(buf.data(), static_cast<size_t>(n));
                if (m_echo) {
                    size_t off = 0;
                    while (off < static_cast<size_t>(n)) {
                        ssize_t w = ::send(fds[i].fd, buf.data() + off, n - off, MSG_NOSIGNAL);
                        if (w <= 0) {
                            pollfd out{fds[i].fd, POLLOUT, 0};
                            poll(&out, 1, 100);
                            continue;
                        }
                        off += static_cast<size_t>(w);
                    }
                }
            }
        }
    }

    bool m_echo;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_closeAll{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_closed{0};
    std::mutex m_mutex;
    std::vector<int> m_clients;
    std::string m_collected;
    std::string m_outgoing;
};

// A local UDP socket on 127.0.0.1 that echoes every datagram to its sender
// and notes the senders' ports (the game server's UDP stand-in).
class LocalUdpPeer {
public:
    LocalUdpPeer() {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { _run(); });
    }
    ~LocalUdpPeer() {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    LocalUdpPeer(const LocalUdpPeer&) = delete;
    LocalUdpPeer& operator=(const LocalUdpPeer&) = delete;

    int port() const { return m_port; }
    int datagrams() const { return m_count.load(); }
    std::vector<int> senderPorts() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_senders;
    }

private:
    void _run() {
        std::vector<char> buf(65536);
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(m_fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0)
                continue;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                int port = ntohs(from.sin_port);
                bool known = false;
                for (int s : m_senders)
                    known = known || s == port;
                if (!known)
                    m_senders.push_back(port);
            }
            ++m_count;
            sendto(m_fd, buf.data(), static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }

    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_count{0};
    std::mutex m_mutex;
    std::vector<int> m_senders;
    std::thread m_thread;
};

// Sends one datagram from a fresh socket to 127.0.0.1:port.
inline void sendStrayDatagram(int port, const std::string& data) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::close(fd);
}

// A port on 127.0.0.1 where nothing listens (bound, never listened, closed).
inline int refusedPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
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

} // namespace qk::test
