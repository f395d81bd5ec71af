// Forward engine benchmark, on loopback, in one run:
//  1. throughput of one relayed TCP connection (remote client -> stand-in
//     tunnel server -> engine -> local sink) against a direct connection and
//     against a plain 8 KiB poll relay;
//  2. the round-trip time of a 64-byte ping-pong through the engine against
//     direct;
//  3. the engine's CPU time per GiB relayed;
//  4. 100 concurrent relayed connections: total throughput, the engine
//     process's memory, every byte checked.
// The engine and the plain relay each run in a child process of their own, so
// that their CPU time and memory are theirs alone. The stand-in tunnel server
// is a minimal one with its own package code, fast enough not to be the
// bottleneck.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Binary.h"
#include "core/String.h"
#include "core/platform/ProcessInit.h"
#include "net/URL.h"
#include "net/socket/NetworkInit.h"
#include "net/socket/SocketAddress.h"
#include "net/socket/SocketEventSelector.h"
#include "webtask/forward/TcpForwardChannel.h"
#include "webtask/forward/TcpForwardChannelManager.h"
#include "webtask/forward/TcpTunnelChannel.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- plain sockets -------------------------------------------------------

int listenLoopback(int* port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd, 256);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

int connectLoopback(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

void setNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool sendAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = send(fd, data, n, MSG_NOSIGNAL);
        if (w <= 0) {
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool recvAll(int fd, char* data, size_t n) {
    while (n > 0) {
        ssize_t r = recv(fd, data, n, 0);
        if (r <= 0) {
            return false;
        }
        data += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// ---- checked byte streams ----------------------------------------------------

// Stream s is a 4-byte id, then the block read cyclically from an offset of
// its own; the sink compares with memcmp, so checking costs little.
constexpr size_t BLOCK = 1 << 20;
std::vector<char> g_block;

size_t streamStart(uint32_t id) {
    return (static_cast<size_t>(id) * 4099) % BLOCK;
}

void sendStream(int fd, uint32_t id, size_t total) {
    sendAll(fd, reinterpret_cast<const char*>(&id), 4);
    size_t off = streamStart(id);
    while (total > 0) {
        size_t n = std::min(total, std::min<size_t>(BLOCK - off, 256 * 1024));
        if (!sendAll(fd, g_block.data() + off, n)) {
            return;
        }
        total -= n;
        off = (off + n) % BLOCK;
    }
}

// Accepts `expected` streams and checks every byte; done() once all arrived.
class Sink {
public:
    Sink(size_t perStream, int expected) : m_perStream(perStream), m_expected(expected) {
        m_listener = listenLoopback(&m_port);
        m_thread = std::thread([this] { _run(); });
    }
    ~Sink() {
        m_stop = true;
        m_thread.join();
        close(m_listener);
    }
    int port() const { return m_port; }
    bool done() const { return m_done.load(); }
    bool allGood() const { return m_good.load() && m_done.load(); }
    long long received() const { return m_received.load(); }

private:
    struct Stream {
        int fd;
        uint32_t id = 0;
        int idBytes = 0;
        size_t offset = 0;
        size_t count = 0;
    };
    void _run() {
        std::vector<Stream> streams;
        std::vector<char> buf(256 * 1024);
        int finished = 0;
        while (!m_stop && finished < m_expected) {
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (auto& s : streams) {
                fds.push_back({s.fd, static_cast<short>(s.fd >= 0 ? POLLIN : 0), 0});
            }
            if (poll(fds.data(), fds.size(), 50) <= 0) {
                continue;
            }
            if (fds[0].revents & POLLIN) {
                int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    streams.push_back(Stream{fd});
                }
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                Stream& s = streams[i - 1];
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)) || s.fd < 0) {
                    continue;
                }
                ssize_t n = recv(s.fd, buf.data(), buf.size(), 0);
                if (n <= 0) {
                    close(s.fd);
                    s.fd = -1;
                    continue;
                }
                const char* p = buf.data();
                size_t left = static_cast<size_t>(n);
                while (s.idBytes < 4 && left > 0) {
                    reinterpret_cast<char*>(&s.id)[s.idBytes++] = *p++;
                    --left;
                    if (s.idBytes == 4) {
                        s.offset = streamStart(s.id);
                    }
                }
                m_received += static_cast<long long>(left);
                s.count += left;
                while (left > 0) {
                    size_t k = std::min(left, BLOCK - s.offset);
                    if (std::memcmp(p, g_block.data() + s.offset, k) != 0) {
                        m_good = false;
                    }
                    p += k;
                    left -= k;
                    s.offset = (s.offset + k) % BLOCK;
                }
                if (s.count == m_perStream && s.idBytes == 4) {
                    ++finished;
                } else if (s.count > m_perStream) {
                    m_good = false;
                }
            }
        }
        for (auto& s : streams) {
            if (s.fd >= 0) {
                close(s.fd);
            }
        }
        m_done = finished == m_expected;
    }

    size_t m_perStream;
    int m_expected;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_good{true};
    std::atomic<long long> m_received{0};
    std::thread m_thread;
};

// A blocking echo of one connection, for the ping-pong.
class Echo {
public:
    Echo() {
        m_listener = listenLoopback(&m_port);
        m_thread = std::thread([this] {
            int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            char buf[4096];
            for (;;) {
                ssize_t n = recv(fd, buf, sizeof buf, 0);
                if (n <= 0 || !sendAll(fd, buf, static_cast<size_t>(n))) {
                    break;
                }
            }
            close(fd);
        });
    }
    ~Echo() {
        m_thread.join();
        close(m_listener);
    }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

// ---- the stand-in tunnel server -------------------------------------------------

void appendEntry(std::string& out, const char* key, const char* value, size_t n) {
    out.append("\xDA\xDA\x00\x00", 4);
    out.append(key);
    out.push_back('\0');
    int32_t len = static_cast<int32_t>(n);
    out.append(reinterpret_cast<const char*>(&len), 4);
    out.append(value, n);
}

// Keys given in the package order (ASCII order here).
void appendPackage(std::string& out, std::initializer_list<std::pair<const char*, std::string>> entries,
                   const char* data = nullptr, size_t dataLen = 0) {
    size_t header = out.size();
    out.append(4, '\0');
    if (data != nullptr) {
        appendEntry(out, "buffer", data, dataLen);
    }
    for (const auto& e : entries) {
        appendEntry(out, e.first, e.second.data(), e.second.size());
    }
    int32_t total = static_cast<int32_t>(out.size() - header);
    std::memcpy(&out[header], &total, 4);
}

using Values = std::map<std::string, std::string>;

bool parsePackage(const char* p, size_t n, Values* out) {
    size_t i = 0;
    while (i + 4 <= n && std::memcmp(p + i, "\xDA\xDA\x00\x00", 4) == 0) {
        const char* keyStart = p + i + 4;
        const char* zero = static_cast<const char*>(std::memchr(keyStart, 0, n - i - 4));
        if (zero == nullptr) {
            return false;
        }
        size_t at = static_cast<size_t>(zero - p) + 1;
        if (at + 4 > n) {
            return false;
        }
        int32_t len;
        std::memcpy(&len, p + at, 4);
        if (len < 0 || at + 4 + static_cast<size_t>(len) > n) {
            return false;
        }
        (*out)[std::string(keyStart, zero)] = std::string(p + at + 4, static_cast<size_t>(len));
        i = at + 4 + static_cast<size_t>(len);
    }
    return true;
}

class StandInTunnelServer {
public:
    // Bytes of remote data per channel_send package.
    static constexpr size_t CHUNK = 8192;

    StandInTunnelServer() {
        m_tunnelListener = listenLoopback(&m_tunnelPort);
        m_publicListener = listenLoopback(&m_publicPort);
        m_thread = std::thread([this] { _run(); });
    }
    ~StandInTunnelServer() {
        m_stop = true;
        m_thread.join();
        close(m_tunnelListener);
        close(m_publicListener);
    }
    int tunnelPort() const { return m_tunnelPort; }
    int publicPort() const { return m_publicPort; }
    bool bound() const { return m_bound.load(); }

private:
    struct Remote {
        int fd = -1;
        long long window = 0;
        bool acked = false;
        bool readEof = false;
        bool shutdownPending = false;
        std::string out;
        size_t outPos = 0;
        long long unacked = 0;
    };

    void _queue(std::initializer_list<std::pair<const char*, std::string>> entries,
                const char* data = nullptr, size_t n = 0) {
        appendPackage(m_tunnelOut, entries, data, n);
    }
    void _onPackage(const Values& v) {
        auto get = [&](const char* k) {
            auto it = v.find(k);
            return it == v.end() ? std::string() : it->second;
        };
        std::string cmd = get("do");
        long long cid = std::atoll(get("cid").c_str());
        if (cmd == "bind" || cmd == "ping" || cmd == "unbind") {
            _queue({{"code", "0"}, {"msg", "ok"}});
            if (cmd == "bind") {
                m_bound = true;
            }
            return;
        }
        auto it = m_remotes.find(cid);
        if (it == m_remotes.end()) {
            return;
        }
        Remote& r = it->second;
        if (cmd == "channel_ack_connect") {
            r.acked = get("connected") == "true";
            if (r.acked) {
                _queue({{"cid", std::to_string(cid)}, {"do", "channel_recv"}, {"length", "131072"}});
            }
        } else if (cmd == "channel_recv") {
            r.window += std::atoll(get("length").c_str());
        } else if (cmd == "channel_send") {
            r.out += get("buffer");
        } else if (cmd == "channel_shutdown") {
            r.shutdownPending = true;
        } else if (cmd == "channel_disconnect") {
            close(r.fd);
            m_remotes.erase(it);
        }
    }
    void _readTunnel() {
        char buf[256 * 1024];
        ssize_t n = recv(m_tunnel, buf, sizeof buf, 0);
        if (n <= 0) {
            close(m_tunnel);
            m_tunnel = -1;
            return;
        }
        m_tunnelIn.append(buf, static_cast<size_t>(n));
        size_t pos = 0;
        while (m_tunnelIn.size() - pos >= 4) {
            int32_t total;
            std::memcpy(&total, m_tunnelIn.data() + pos, 4);
            if (total < 4 || m_tunnelIn.size() - pos < static_cast<size_t>(total)) {
                break;
            }
            Values v;
            parsePackage(m_tunnelIn.data() + pos + 4, static_cast<size_t>(total) - 4, &v);
            _onPackage(v);
            pos += static_cast<size_t>(total);
        }
        m_tunnelIn.erase(0, pos);
    }
    void _run() {
        long long nextCid = 1;
        std::vector<char> buf(CHUNK);
        while (!m_stop) {
            std::vector<pollfd> fds;
            fds.push_back({m_tunnelListener, POLLIN, 0});
            fds.push_back({m_publicListener, POLLIN, 0});
            fds.push_back(
                {m_tunnel,
                 static_cast<short>(
                     m_tunnel < 0 ? 0 : POLLIN | (m_tunnelOut.size() > m_tunnelOutPos ? POLLOUT : 0)),
                 0});
            std::vector<long long> order;
            bool tunnelFull = m_tunnelOut.size() - m_tunnelOutPos > 4 * 1024 * 1024;
            for (auto& entry : m_remotes) {
                Remote& r = entry.second;
                short events = 0;
                if (r.acked && !r.readEof && r.window > 0 && !tunnelFull) {
                    events |= POLLIN;
                }
                if (r.out.size() > r.outPos || r.shutdownPending) {
                    events |= POLLOUT;
                }
                fds.push_back({r.fd, events, 0});
                order.push_back(entry.first);
            }
            if (poll(fds.data(), fds.size(), 20) <= 0) {
                continue;
            }
            if (fds[0].revents & POLLIN) {
                int fd = accept4(m_tunnelListener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    setNonBlocking(fd);
                    m_tunnel = fd;
                }
            }
            if ((fds[1].revents & POLLIN) && m_tunnel >= 0) {
                int fd = accept4(m_publicListener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    setNonBlocking(fd);
                    long long cid = nextCid++;
                    m_remotes[cid].fd = fd;
                    _queue({{"cid", std::to_string(cid)},
                            {"do", "channel_connect"},
                            {"orig_addr", "203.0.113." + std::to_string(cid % 250 + 1) + ":40000"}});
                }
            }
            if (m_tunnel >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
                _readTunnel();
            }
            for (size_t i = 0; i < order.size(); ++i) {
                auto it = m_remotes.find(order[i]);
                if (it == m_remotes.end()) {
                    continue;
                }
                Remote& r = it->second;
                short rev = fds[i + 3].revents;
                if ((rev & (POLLIN | POLLHUP)) && r.window > 0 && !r.readEof) {
                    size_t want = static_cast<size_t>(std::min<long long>(r.window, CHUNK));
                    ssize_t n = recv(r.fd, buf.data(), want, 0);
                    if (n > 0) {
                        r.window -= n;
                        _queue({{"cid", std::to_string(order[i])}, {"do", "channel_send"}}, buf.data(),
                               static_cast<size_t>(n));
                    } else if (n == 0) {
                        r.readEof = true;
                        _queue({{"cid", std::to_string(order[i])}, {"do", "channel_shutdown"}});
                    }
                }
                if (rev & POLLOUT) {
                    if (r.out.size() > r.outPos) {
                        ssize_t n =
                            send(r.fd, r.out.data() + r.outPos, r.out.size() - r.outPos, MSG_NOSIGNAL);
                        if (n > 0) {
                            r.outPos += static_cast<size_t>(n);
                            r.unacked += n;
                            if (r.outPos == r.out.size()) {
                                r.out.clear();
                                r.outPos = 0;
                            }
                            if (r.unacked >= 8192) {
                                _queue({{"cid", std::to_string(order[i])},
                                        {"do", "channel_recv"},
                                        {"length", std::to_string(r.unacked)}});
                                r.unacked = 0;
                            }
                        }
                    } else if (r.shutdownPending) {
                        shutdown(r.fd, SHUT_WR);
                        r.shutdownPending = false;
                    }
                }
            }
            if (m_tunnel >= 0 && m_tunnelOut.size() > m_tunnelOutPos) {
                ssize_t n = send(m_tunnel, m_tunnelOut.data() + m_tunnelOutPos,
                                 m_tunnelOut.size() - m_tunnelOutPos, MSG_NOSIGNAL);
                if (n > 0) {
                    m_tunnelOutPos += static_cast<size_t>(n);
                }
                if (m_tunnelOutPos == m_tunnelOut.size()) {
                    m_tunnelOut.clear();
                    m_tunnelOutPos = 0;
                } else if (m_tunnelOutPos > (1 << 20)) {
                    m_tunnelOut.erase(0, m_tunnelOutPos);
                    m_tunnelOutPos = 0;
                }
            }
        }
        for (auto& entry : m_remotes) {
            close(entry.second.fd);
        }
        if (m_tunnel >= 0) {
            close(m_tunnel);
        }
    }

    int m_tunnelListener = -1, m_publicListener = -1;
    int m_tunnelPort = 0, m_publicPort = 0;
    int m_tunnel = -1;
    std::string m_tunnelIn, m_tunnelOut;
    size_t m_tunnelOutPos = 0;
    std::map<long long, Remote> m_remotes;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_bound{false};
    std::thread m_thread;
};

// ---- the processes under test ---------------------------------------------------

// The engine: one tunnel pass as a TCP forward task runs it, towards
// 127.0.0.1:targetPort. Runs until killed.
[[noreturn]] void runEngine(int serverPort, int targetPort) {
    std::string server = "127.0.0.1:" + std::to_string(serverPort);
    webtask::TcpTunnelChannel tunnel(qk::core::Binary(server.c_str()).toString(), qk::net::URL::empty());
    webtask::TcpForwardChannelManager manager(tunnel.selector(), &tunnel);
    qk::net::SocketAddress target(qk::net::IpAddress(0x7F000001u), static_cast<unsigned short>(targetPort));
    tunnel.onChannelConnect = [&](long long cid, const qk::net::SocketAddress& peer) {
        if (manager.create(cid, target, peer) == nullptr) {
            tunnel.channelAckConnect(cid, false);
        }
    };
    tunnel.onChannelSend = [&](long long cid, const qk::core::Binary& data) {
        if (auto* c = manager.find(cid)) {
            c->sendToLocal(data);
        }
    };
    tunnel.onChannelRecv = [&](long long cid, int n) {
        if (auto* c = manager.find(cid)) {
            c->addSendCredit(n);
        }
    };
    tunnel.onChannelShutdown = [&](long long cid) {
        if (auto* c = manager.find(cid)) {
            c->shutdown();
        }
    };
    tunnel.onChannelDisconnect = [&](long long cid) {
        if (auto* c = manager.find(cid)) {
            c->disconnect();
        }
    };
    if (!tunnel.bind(u"bench-key-0001")) {
        _exit(3);
    }
    while (tunnel.isConnected()) {
        tunnel.tick();
        manager.update();
    }
    _exit(0);
}

// The baseline: a plain poll relay with 8 KiB reads, one connection.
[[noreturn]] void runPlainRelay(int listenFd, int targetPort) {
    int a = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    int b = connectLoopback(targetPort);
    setNonBlocking(a);
    setNonBlocking(b);
    char buf[2][8192];
    size_t len[2] = {0, 0}, pos[2] = {0, 0};
    int fds[2] = {a, b};
    for (;;) {
        pollfd p[2];
        for (int i = 0; i < 2; ++i) {
            // Direction i: read fds[i], write fds[1 - i].
            p[i].fd = fds[i];
            p[i].events =
                static_cast<short>((len[i] == 0 ? POLLIN : 0) | (len[1 - i] > pos[1 - i] ? POLLOUT : 0));
            p[i].revents = 0;
        }
        if (poll(p, 2, 1000) < 0) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if ((p[i].revents & (POLLIN | POLLHUP)) && len[i] == 0) {
                ssize_t n = recv(fds[i], buf[i], sizeof buf[i], 0);
                if (n <= 0) {
                    _exit(0);
                }
                len[i] = static_cast<size_t>(n);
                pos[i] = 0;
            }
        }
        for (int i = 0; i < 2; ++i) {
            if (len[i] > pos[i]) {
                ssize_t n = send(fds[1 - i], buf[i] + pos[i], len[i] - pos[i], MSG_NOSIGNAL);
                if (n > 0) {
                    pos[i] += static_cast<size_t>(n);
                }
                if (pos[i] == len[i]) {
                    len[i] = pos[i] = 0;
                }
            }
        }
    }
    _exit(0);
}

struct ChildResult {
    double cpuSeconds = 0;
    long rssKiB = 0;
    long hwmKiB = 0;
};

long statusField(pid_t pid, const char* field) {
    std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) {
        return -1;
    }
    char line[256];
    long value = -1;
    size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, n) == 0) {
            value = std::atol(line + n + 1);
        }
    }
    std::fclose(f);
    return value;
}

ChildResult finishChild(pid_t pid) {
    ChildResult result;
    result.rssKiB = statusField(pid, "VmRSS");
    result.hwmKiB = statusField(pid, "VmHWM");
    kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return result;
}

pid_t startEngine(StandInTunnelServer& server, int targetPort) {
    pid_t pid = fork();
    if (pid == 0) {
        runEngine(server.tunnelPort(), targetPort);
    }
    while (!server.bound()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pid;
}

// Sends `streams` checked streams of `perStream` bytes to port and waits for
// the sink; returns the seconds it took, or -1 when something was lost.
double transfer(int port, Sink& sink, int streams, size_t perStream) {
    auto start = Clock::now();
    std::vector<std::thread> senders;
    for (int s = 0; s < streams; ++s) {
        senders.emplace_back([port, s, perStream] {
            int fd = connectLoopback(port);
            if (fd < 0) {
                return;
            }
            sendStream(fd, static_cast<uint32_t>(s), perStream);
            close(fd);
        });
    }
    auto deadline = Clock::now() + std::chrono::seconds(120);
    while (!sink.done() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    double seconds = secondsSince(start);
    for (auto& t : senders) {
        t.join();
    }
    return sink.allGood() ? seconds : -1.0;
}

double gbit(size_t bytes, double seconds) {
    return seconds <= 0 ? 0.0 : static_cast<double>(bytes) * 8 / seconds / 1e9;
}

double pingPong(int port, int rounds) {
    int fd = connectLoopback(port);
    char msg[64];
    std::memset(msg, 'p', sizeof msg);
    for (int i = 0; i < 200; ++i) { // warm-up
        if (!sendAll(fd, msg, 64) || !recvAll(fd, msg, 64)) {
            return -1;
        }
    }
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        if (!sendAll(fd, msg, 64) || !recvAll(fd, msg, 64)) {
            return -1;
        }
    }
    double us = secondsSince(start) * 1e6 / rounds;
    close(fd);
    return us;
}

} // namespace

int main(int argc, char** argv) {
    qk::core::platform::initProcess();
    qk::net::initNetwork();
    // Optional argument: MiB of the single stream (1024 by default).
    const size_t single = std::max<size_t>(argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024, 1) << 20;
    const int many = 100;
    const size_t perMany = 8ull * 1024 * 1024;
    const int rounds = 20000;

    g_block.resize(BLOCK);
    std::mt19937 rng(7);
    for (char& c : g_block) {
        c = static_cast<char>(rng());
    }

    std::printf("forward benchmark on loopback (%zu MiB single stream, %d x %zu MiB concurrent)\n",
                single >> 20, many, perMany >> 20);

    // 1. Throughput.
    double directSeconds, plainSeconds, engineSeconds, plainCpu = 0;
    {
        Sink sink(single, 1);
        directSeconds = transfer(sink.port(), sink, 1, single);
    }
    {
        Sink sink(single, 1);
        int relayPort = 0;
        int relayListener = listenLoopback(&relayPort);
        pid_t pid = fork();
        if (pid == 0) {
            runPlainRelay(relayListener, sink.port());
        }
        close(relayListener);
        plainSeconds = transfer(relayPort, sink, 1, single);
        plainCpu = finishChild(pid).cpuSeconds;
    }
    ChildResult engineSingle;
    {
        Sink sink(single, 1);
        StandInTunnelServer server;
        pid_t pid = startEngine(server, sink.port());
        engineSeconds = transfer(server.publicPort(), sink, 1, single);
        engineSingle = finishChild(pid);
    }
    std::printf("throughput, one connection:\n");
    std::printf("  direct loopback        %8.2f Gbit/s%s\n", gbit(single, directSeconds),
                directSeconds < 0 ? "  (LOST BYTES)" : "");
    std::printf("  plain 8 KiB poll relay %8.2f Gbit/s%s\n", gbit(single, plainSeconds),
                plainSeconds < 0 ? "  (LOST BYTES)" : "");
    std::printf("  through the engine     %8.2f Gbit/s%s  (%.0f%% of the plain relay)\n",
                gbit(single, engineSeconds), engineSeconds < 0 ? "  (LOST BYTES)" : "",
                plainSeconds > 0 && engineSeconds > 0 ? 100.0 * plainSeconds / engineSeconds : 0.0);
    double gib = static_cast<double>(single) / (1 << 30);
    std::printf("engine CPU time: %.3f s for %.2f GiB = %.3f s per GiB (the plain relay: %.3f s per GiB)\n",
                engineSingle.cpuSeconds, gib, engineSingle.cpuSeconds / gib, plainCpu / gib);

    // 2. Round trips.
    double directUs, engineUs, engineRttCpuUs = 0;
    {
        Echo echo;
        directUs = pingPong(echo.port(), rounds);
    }
    {
        Echo echo;
        StandInTunnelServer server;
        pid_t pid = startEngine(server, echo.port());
        engineUs = pingPong(server.publicPort(), rounds);
        engineRttCpuUs = finishChild(pid).cpuSeconds * 1e6 / rounds;
    }
    double plainUs;
    {
        // One plain relay hop, to show what an extra process on the path
        // costs by itself.
        Echo echo;
        int relayPort = 0;
        int relayListener = listenLoopback(&relayPort);
        pid_t pid = fork();
        if (pid == 0) {
            runPlainRelay(relayListener, echo.port());
        }
        close(relayListener);
        plainUs = pingPong(relayPort, rounds);
        finishChild(pid);
    }
    std::printf("64-byte ping-pong, %d rounds: direct %.1f us, through the engine %.1f us, added %.1f us\n",
                rounds, directUs, engineUs, engineUs - directUs);
    std::printf("  engine CPU per round trip %.1f us (warm-up and start included)\n", engineRttCpuUs);
    std::printf("  (that path has two extra hops, the stand-in tunnel server and the engine;\n"
                "   one plain relay hop alone adds %.1f us)\n",
                plainUs - directUs);

    // 3. Many connections.
    {
        Sink sink(perMany, many);
        StandInTunnelServer server;
        pid_t pid = startEngine(server, sink.port());
        double seconds = transfer(server.publicPort(), sink, many, perMany);
        ChildResult result = finishChild(pid);
        std::printf("%d concurrent connections: %.2f Gbit/s total, every byte checked: %s\n", many,
                    gbit(perMany * many, seconds), seconds > 0 ? "yes" : "NO (bytes lost or late)");
        std::printf("  engine memory: %ld KiB resident at the end, %ld KiB peak; CPU %.3f s\n", result.rssKiB,
                    result.hwmKiB, result.cpuSeconds);
    }
    return 0;
}
