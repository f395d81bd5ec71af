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

#include "tests/support/TestSupport.h"
#include "tests/webtask/support/StandInProcess.h"

namespace qk::test {

// One package as the stand-in saw it: key to raw value bytes. Empty with a
// status of "timeout" or "closed" when none came.
struct StandInPackage {
    std::string status;
    std::map<std::string, std::string> values;

    bool ok() const { return status == "pkg"; }
    // A missing key and an empty value both give an empty string; has() tells them apart.
    std::string get(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
    std::string cmd() const { return get("do"); }
    bool has(const std::string& key) const { return values.count(key) != 0; }
};

class StandInServer {
public:
    using Values = std::vector<std::pair<std::string, std::string>>;

    StandInServer() : m_process("tunnel_stand_in.py") {}
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    int port() const { return m_process.port(); }
    std::string address() const { return m_process.address(); }

    // One command line, one answer line; the answer waits at most
    // waitMs plus a margin for the command's own time-out.
    std::string command(const std::string& line, int waitMs = 0) { return m_process.command(line, waitMs); }

    // Connection id of the next client, or 0.
    int accept(int ms = HANG_MS) {
        std::string answer = command("accept " + std::to_string(ms), ms);
        return answer.rfind("conn ", 0) == 0 ? std::stoi(answer.substr(5)) : 0;
    }
    StandInPackage expect(int conn, int ms = HANG_MS) {
        StandInPackage pkg;
        std::string answer = command("expect " + std::to_string(conn) + " " + std::to_string(ms), ms);
        size_t space = answer.find(' ');
        pkg.status = answer.substr(0, space);
        if (pkg.status != "pkg") {
            return pkg;
        }
        size_t pos = space;
        while (pos != std::string::npos && pos < answer.size()) {
            size_t start = pos + 1;
            size_t end = answer.find(' ', start);
            std::string word =
                answer.substr(start, end == std::string::npos ? std::string::npos : end - start);
            size_t eq = word.find('=');
            if (eq != std::string::npos) {
                pkg.values[word.substr(0, eq)] = fromHex(word.substr(eq + 1));
            }
            pos = end;
        }
        return pkg;
    }
    // The next package whose "do" is not one of the skipped commands.
    StandInPackage expectSkipping(int conn, const std::vector<std::string>& skip, int ms = HANG_MS) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now())
                                            .count());
            StandInPackage pkg = expect(conn, left > 0 ? left : 0);
            if (!pkg.ok()) {
                return pkg;
            }
            bool skipped = false;
            for (const std::string& s : skip) {
                skipped = skipped || pkg.cmd() == s;
            }
            if (!skipped) {
                return pkg;
            }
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
        for (size_t i = 0; i < packages.size(); ++i) {
            line += (i == 0 ? "" : " |") + _pairs(packages[i]);
        }
        return command(line) == "ok";
    }
    void close(int conn) { command("close " + std::to_string(conn)); }
    void reset(int conn) { command("reset " + std::to_string(conn)); }
    void pause(int conn) { command("pause " + std::to_string(conn)); }
    void resume(int conn) { command("resume " + std::to_string(conn)); }
    // mode: "reply", "quiet" or "drop".
    void rule(const std::string& cmd, const std::string& mode, const Values& reply, int delayMs = 0) {
        std::string line = "rule " + cmd + " " + mode;
        if (delayMs > 0) {
            line += " delay=" + std::to_string(delayMs);
        }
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
        // sleep is a field inside the bind reply, sent as text; it does not hold the reply back,
        // which is what rule's delayMs asks for.
        if (!sleepMs.empty()) {
            bind.push_back({"sleep", sleepMs});
        }
        rule("bind", "reply", bind);
        rule("ping", "quiet", {{"code", "0"}});
        rule("unbind", "reply", {{"code", "0"}});
    }

private:
    // Every pair brings its own leading space, so callers append the result straight to a command
    // and an empty list adds nothing. {"msg", "ok"} becomes " msg=6f6b". Keys go out as they are,
    // so they must not hold a space or "=".
    static std::string _pairs(const Values& values) {
        std::string out;
        for (const auto& kv : values) {
            out += " " + kv.first + "=" + toHex(kv.second);
        }
        return out;
    }
    StandInProcess m_process;
};

// A local TCP listener on 127.0.0.1 that accepts connections on a thread of
// its own and echoes (or only collects) what each sends. The game server's
// stand-in.
class LocalTcpPeer {
public:
    explicit LocalTcpPeer(bool echo = true) : m_echo(echo) {
        // The listener and its port are set before the thread starts, so port() can be used at
        // once and the thread never sees m_listener unset.
        m_listener = loopbackListener(64, &m_port);
        m_thread = std::thread([this] { _run(); });
    }
    ~LocalTcpPeer() {
        // An idle thread notices m_stop after about one 10 ms poll. It is joined before the
        // descriptors are closed, so it cannot use one that is gone, and m_clients needs no lock
        // here.
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
        for (int fd : m_clients) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    LocalTcpPeer(const LocalTcpPeer&) = delete;
    LocalTcpPeer& operator=(const LocalTcpPeer&) = delete;

    int port() const { return m_port; }
    int accepted() const { return m_accepted.load(); }
    // Counts ends and errors met while reading; connections that closeAll() closes are not
    // included.
    int closedByPeer() const { return m_closed.load(); }
    std::string collected() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_collected;
    }
    // Sends bytes to the first accepted connection (from the test thread).
    void sendToFirst(const std::string& bytes) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only queued here: the thread sends it once the first connection exists, so a call before
        // any accept loses nothing.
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
                // One entry per client in the same order, so fds[i] belongs to m_clients[i - 1]. A
                // closed client keeps its slot as -1, which poll ignores; erasing it would shift
                // the others.
                for (int fd : m_clients) {
                    fds.push_back({fd, static_cast<short>(fd >= 0 ? POLLIN : 0), 0});
                }
                if (!m_outgoing.empty() && !m_clients.empty() && m_clients[0] >= 0) {
                    // send may take only part of the text; the rest stays queued for the next
                    // round. MSG_NOSIGNAL turns a broken connection into an error instead of a
                    // SIGPIPE that would end the test binary.
                    ssize_t n = ::send(m_clients[0], m_outgoing.data(), m_outgoing.size(), MSG_NOSIGNAL);
                    if (n > 0) {
                        m_outgoing.erase(0, static_cast<size_t>(n));
                    }
                }
            }
            // exchange clears the request as it reads it, so one closeAll() closes once and later
            // connections stay open.
            if (m_closeAll.exchange(false)) {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (int& fd : m_clients) {
                    if (fd >= 0) {
                        ::close(fd);
                        fd = -1;
                    }
                }
                // fds still holds the descriptors just closed, so the round starts over with a
                // fresh list.
                continue;
            }
            // The 10 ms limit bounds how long a stop, a closeAll() or queued bytes wait while the
            // sockets are quiet.
            if (poll(fds.data(), fds.size(), 10) <= 0) {
                continue;
            }
            if (fds[0].revents & POLLIN) {
                int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_clients.push_back(fd);
                    ++m_accepted;
                }
            }
            // fds was built before the accept above, so a new client is first read in the next
            // round; appending it moves no earlier index.
            for (size_t i = 1; i < fds.size(); ++i) {
                // A hang-up or error also leads to recv, whose result of 0 or less then frees the
                // slot below.
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                    continue;
                }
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
    // Guards m_clients, m_collected and m_outgoing while the thread runs; the flags and counters
    // are atomic instead.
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
        // Port 0 from the zeroed address lets the kernel pick a free port, which getsockname then
        // reads back.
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
            if (poll(&p, 1, 10) <= 0) {
                continue;
            }
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(m_fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
            // An empty datagram (n == 0) is valid and is counted and echoed like the others; only
            // errors are skipped.
            if (n < 0) {
                continue;
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                int port = ntohs(from.sin_port);
                bool known = false;
                // A port is noted once, in order of first arrival: datagrams from ports 4000, 4001
                // and 4000 leave two senders but a count of 3.
                for (int s : m_senders) {
                    known = known || s == port;
                }
                if (!known) {
                    m_senders.push_back(port);
                }
            }
            // Noted and counted before the echo goes out, so a test that holds its echo already
            // finds it in datagrams() and senderPorts().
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
    // Without a bind the kernel assigns a port at sendto, so the datagram comes from another port
    // than those of sockets still open.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::close(fd);
}

} // namespace qk::test
