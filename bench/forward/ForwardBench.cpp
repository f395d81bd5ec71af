// Forward engine benchmark: every system of the comparison in one run, on
// loopback, with the same clients and targets for all of them:
//   direct       the client talks to the target itself;
//   plain relay  one process, poll(), 8 KiB buffers (a naive relay);
//   socat        one socat hop;
//   socat x2     two chained socat hops (the engine path has two hops too);
//   haproxy      haproxy in TCP mode with one thread;
//   engine       the fast stand-in tunnel server (bench_TunnelStandIn) and
//                the tunnel engine as the window runs it (a TCP forward
//                through the facade), each a process of its own.
// Figures: one stream each way, the relay's CPU time per GiB, 100 concurrent
// connections (with the CPU time per GiB they cost), the round trip of 64
// bytes (for the engine and haproxy also with 100 and 400 idle relayed
// connections), the engine's resident memory at 100 connections, the stand-in
// tunnel server's CPU time per GiB (it must not be what limits the engine);
// then the engine's ratio to each peer and the goals.
//
// The relays run as child processes started by exec, each pinned to a core
// of its own (the two hops of the two-hop systems to two cores); the clients
// and targets run on the other cores. socat and haproxy are used when
// installed (Debian: apt-get install socat haproxy); a missing one is left
// out of the table.
//
// Usage: bench_ForwardBench [--mib N] [--rounds N] [--no-pin] [--cpus A,B] [--only NAME]
// (--only: the systems whose name contains NAME, and direct).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/forward/support/ChildProcess.h"
#include "bench/forward/support/EchoServer.h"
#include "bench/forward/support/LoopbackSockets.h"
#include "bench/forward/support/StreamPattern.h"
#include "bench/forward/support/StreamSink.h"
#include "bench/forward/support/StreamSource.h"
#include "core/String.h"
#include "core/platform/ProcessInit.h"
#include "net/socket/NetworkInit.h"
#include "webtask/task/GameForward.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::ChildProcess;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A zero or negative duration gives 0 instead of a division by zero. One GiB in one second comes
// out as 1073741824 * 8 / 1e9 = 8.59 Gbit/s.
double gbit(double bytes, double seconds) {
    return seconds <= 0 ? 0.0 : bytes * 8 / seconds / 1e9;
}

// readlink adds no terminating null, so the string is built from the returned length. An empty
// result means the link could not be read.
std::string selfPath() {
    char path[4096] = {};
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// Keeps the directory with its trailing slash: "/a/b/bench" gives "/a/b/" plus the name. If the
// own path is empty, rfind returns npos, npos + 1 wraps to 0, and the bare name comes back.
std::string besideSelf(const std::string& name) {
    std::string self = selfPath();
    return self.substr(0, self.rfind('/') + 1) + name;
}

// Searches a fixed list of directories instead of PATH; the first executable hit wins. An empty
// string means not installed, and main leaves out the systems that depend on it.
std::string findProgram(const char* name) {
    for (const char* dir :
         {"/usr/bin/", "/usr/sbin/", "/usr/local/bin/", "/usr/local/sbin/", "/bin/", "/sbin/"}) {
        std::string path = std::string(dir) + name;
        if (access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return std::string();
}

// Whether something listens on 127.0.0.1:port (read from /proc, so that the
// check opens no connection a target would count).
bool isListening(int port) {
    // Reads the kernel's table of IPv4 TCP sockets. If it cannot be opened, the port counts as not
    // listening, and waitListening tries again until its deadline.
    FILE* f = std::fopen("/proc/net/tcp", "r");
    if (f == nullptr) {
        return false;
    }
    char line[512];
    bool found = false;
    unsigned want = static_cast<unsigned>(port);
    while (!found && std::fgets(line, sizeof line, f)) {
        unsigned ip = 0, localPort = 0, state = 0;
        // The heading line of the table does not match this pattern, so it yields fewer than three
        // fields and is skipped. Ports and states are hexadecimal: port 8080 appears as 1F90, and
        // state 0A is LISTEN.
        if (std::sscanf(line, " %*d: %x:%x %*x:%*x %x", &ip, &localPort, &state) == 3) {
            found = localPort == want && state == 0x0A;
        }
    }
    std::fclose(f);
    return found;
}

// Looks every 2 ms until the port is in the listening state or the time is up. On false, the
// System constructor resets its port to 0, except for the inner socat hop, where the result is not
// used.
bool waitListening(int port, int ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) {
        if (isListening(port)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Binds a loopback listener to learn a port number, then closes it so that the child process told
// to use this port can bind it. This serves programs that take their port as an argument and do
// not report one.
int freePort() {
    int port = 0;
    int fd = bench::listenLoopback(&port);
    close(fd);
    return port;
}

// ---- the roles this program plays in a child of its own ----

volatile std::sig_atomic_t g_stop = 0;

// Does no more than set a sig_atomic_t flag, which is allowed inside a signal handler. The actual
// shutdown runs in runEngine after its loop.
void onStop(int) {
    g_stop = 1;
}

// The tunnel engine as the window runs it: one TCP forward through the
// facade, towards 127.0.0.1:targetPort.
int runEngine(int serverPort, int targetPort) {
    // Process and network setup come before the forward is created and started. The process then
    // has nothing to do on this thread but wait for SIGTERM.
    qk::core::platform::initProcess();
    qk::net::initNetwork();
    std::signal(SIGTERM, onStop);
    std::string server = "127.0.0.1:" + std::to_string(serverPort);
    webtask::GameForward forward;
    forward.start(qk::core::Binary(server.c_str()).toString(), u"bench-key-0001", targetPort);
    while (g_stop == 0) {
        // Sleeps without using CPU time, which matters because the parent charges this process's
        // CPU seconds to the engine. A handled signal makes pause return, and the loop looks at
        // the flag again.
        pause();
    }
    forward.stop();
    return 0;
}

// A naive relay: poll() over every connection each pass, 8 KiB buffers.
int runPlainRelay(int targetPort) {
    // A write to a connection the peer has closed must come back as an error on that pair, not end
    // the whole relay.
    std::signal(SIGPIPE, SIG_IGN);
    int port = 0;
    int listener = bench::listenLoopback(&port);
    std::printf("port %d\n", port);
    // Output that does not go to a terminal is fully buffered, so without the flush the line would
    // stay in this process, and the parent waiting for "port " would run into its timeout.
    std::fflush(stdout);
    // Two sockets joined back to back. Buffer i holds bytes read from fd[i] on their way to fd[1 -
    // i], and the unsent part is pos[i] up to len[i]. Both return to 0 once everything is sent,
    // and a side is read again only when its len is 0, so unsent bytes are never overwritten.
    struct Pair {
        int fd[2];
        char buf[2][8192];
        size_t len[2] = {0, 0};
        size_t pos[2] = {0, 0};
        bool eof[2] = {false, false};
    };
    std::vector<std::unique_ptr<Pair>> pairs;
    for (;;) {
        // The poll list is rebuilt on every pass: entry 0 is the listener, and pair k, counted
        // from 0, takes entries 1 + 2k and 2 + 2k. Pair 3 is thus at 7 and 8. The loop further
        // down walks the pairs in the same order and relies on this layout.
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        for (auto& p : pairs) {
            for (int i = 0; i < 2; ++i) {
                // Side i reads into buffer i and writes buffer 1 - i.
                short events = static_cast<short>((p->len[i] == 0 && !p->eof[i] ? POLLIN : 0) |
                                                  (p->len[1 - i] > p->pos[1 - i] ? POLLOUT : 0));
                fds.push_back({p->fd[i], events, 0});
            }
        }
        // A failed poll, for instance one interrupted by a signal, leaves no usable revents, so
        // the pass starts over. A timeout returns 0 and goes on with nothing marked ready.
        if (poll(fds.data(), fds.size(), 1000) < 0) {
            continue;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            // Takes one connection per pass. Poll is level-triggered, so further waiting
            // connections are reported again on the next pass. The accepted socket is non-blocking
            // from the start; the one to the target is switched after it has connected.
            int a = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            int b = a < 0 ? -1 : bench::connectLoopback(targetPort);
            if (b >= 0) {
                bench::nonBlocking(b);
                bench::noDelay(a);
                auto pair = std::make_unique<Pair>();
                pair->fd[0] = a;
                pair->fd[1] = b;
                pairs.push_back(std::move(pair));
            } else if (a >= 0) {
                // The target could not be reached, so the client's connection is dropped instead
                // of being left open without a partner.
                close(a);
            }
        }
        size_t index = 1;
        // Pairs that stay alive are moved here and swapped back at the end, which avoids erasing
        // from the vector while walking it.
        std::vector<std::unique_ptr<Pair>> kept;
        for (auto& p : pairs) {
            bool dead = false;
            for (int i = 0; i < 2; ++i, ++index) {
                // A pair accepted in this pass sits at the end of the vector and has no poll entry
                // yet. The bounds check skips it here until the next pass, and older pairs keep
                // their matching index.
                if (index < fds.size() && (fds[index].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
                    p->len[i] == 0 && !p->eof[i]) {
                    ssize_t n = recv(p->fd[i], p->buf[i], sizeof p->buf[i], 0);
                    if (n > 0) {
                        p->len[i] = static_cast<size_t>(n);
                        p->pos[i] = 0;
                    } else if (n == 0) {
                        p->eof[i] = true;
                        // Passes the half-close on. No bytes can be cut off by it: a side is read
                        // only while its buffer is empty, so everything received earlier has
                        // already been sent. The opposite direction stays open.
                        shutdown(p->fd[1 - i], SHUT_WR);
                    } else if (errno != EAGAIN) {
                        dead = true;
                    }
                }
            }
            // Tries to send at once, without waiting for POLLOUT to be reported, so bytes just
            // read usually leave in the same pass. If the socket is full, the rest stays in the
            // buffer and the next poll asks for POLLOUT.
            for (int i = 0; i < 2; ++i) {
                if (p->len[i] > p->pos[i]) {
                    ssize_t n =
                        send(p->fd[1 - i], p->buf[i] + p->pos[i], p->len[i] - p->pos[i], MSG_NOSIGNAL);
                    if (n > 0) {
                        p->pos[i] += static_cast<size_t>(n);
                    } else if (n < 0 && errno != EAGAIN) {
                        dead = true;
                    }
                    if (p->pos[i] == p->len[i]) {
                        p->len[i] = p->pos[i] = 0;
                    }
                }
            }
            // A pair ends on a socket error, or when both directions have reached their end and
            // both buffers are empty. One finished direction alone keeps it alive for the other.
            if (dead || (p->eof[0] && p->eof[1] && p->len[0] == 0 && p->len[1] == 0)) {
                close(p->fd[0]);
                close(p->fd[1]);
            } else {
                kept.push_back(std::move(p));
            }
        }
        pairs.swap(kept);
    }
}

// ---- the systems of the comparison ----

enum class Kind { DIRECT, PLAIN, SOCAT, SOCAT2, HAPROXY, ENGINE };

struct Options {
    size_t mib = 1024;
    int rounds = 20000;
    bool pin = true;
    int cpuA = -1;
    int cpuB = -1;
    std::string socat;
    std::string haproxy;
    std::string standIn;
    std::string tempDir;
    std::string only;
};

const char* nameOf(Kind kind) {
    switch (kind) {
    case Kind::DIRECT:
        return "direct";
    case Kind::PLAIN:
        return "plain relay";
    case Kind::SOCAT:
        return "socat";
    case Kind::SOCAT2:
        return "socat x2";
    case Kind::HAPROXY:
        return "haproxy (1 thread)";
    case Kind::ENGINE:
        return "engine";
    }
    return "?";
}

// One running system between the client and a target.
class System {
public:
    // Starts the processes of one system and finds the port clients connect to. The port stays 0
    // when any awaited step fails, and callers must test for that before measuring. Without
    // pinning, both core numbers are passed on as -1.
    System(Kind kind, int targetPort, const Options& options) : m_kind(kind) {
        int a = options.pin ? options.cpuA : -1;
        int b = options.pin ? options.cpuB : -1;
        std::string target = "TCP:127.0.0.1:" + std::to_string(targetPort) + ",nodelay";
        switch (kind) {
        case Kind::DIRECT:
            m_port = targetPort;
            break;
        case Kind::PLAIN: {
            // Runs this same executable in its relay role. The relay picks its own port and prints
            // it, so the number is read from its output.
            m_measured.push_back(_start({selfPath(), "--role", "plain", std::to_string(targetPort)}, b));
            std::string rest;
            if (m_measured[0]->waitFor("port ", &rest, 5000)) {
                m_port = std::atoi(rest.c_str());
            }
            break;
        }
        case Kind::SOCAT:
            m_port = freePort();
            m_measured.push_back(_start({options.socat, _socatListen(m_port), target}, b));
            break;
        case Kind::SOCAT2: {
            m_port = freePort();
            int middle = freePort();
            // The chain is built from the target backwards: the hop that listens on the middle
            // port comes first, so the outer hop has something to connect to when clients arrive.
            m_measured.push_back(_start({options.socat, _socatListen(middle), target}, b));
            waitListening(middle, 5000);
            m_measured.push_back(_start(
                {options.socat, _socatListen(m_port), "TCP:127.0.0.1:" + std::to_string(middle) + ",nodelay"},
                a));
            break;
        }
        case Kind::HAPROXY: {
            m_port = freePort();
            std::string config = options.tempDir + "/haproxy-" + std::to_string(m_port) + ".cfg";
            FILE* f = std::fopen(config.c_str(), "w");
            if (f != nullptr) {
                // One thread keeps haproxy comparable with a relay on a single core, and maxconn
                // leaves room for the 400 idle connections. The 120 s client and server timeouts
                // keep idle connections from being dropped during a run.
                std::fprintf(f,
                             "global\n  nbthread 1\n  maxconn 4000\n"
                             "defaults\n  mode tcp\n  timeout connect 5s\n  timeout client 120s\n"
                             "  timeout server 120s\n  option tcp-smart-connect\n"
                             "frontend in\n  bind 127.0.0.1:%d\n  default_backend out\n"
                             "backend out\n  server target 127.0.0.1:%d\n",
                             m_port, targetPort);
                std::fclose(f);
            }
            // With -db haproxy stays in the foreground, so the process started here is the one
            // whose CPU time and memory are read.
            m_measured.push_back(_start({options.haproxy, "-db", "-q", "-f", config}, b));
            m_config = config;
            break;
        }
        case Kind::ENGINE: {
            m_helpers.push_back(_start({options.standIn}, a));
            ChildProcess& standIn = *m_helpers[0];
            std::string tunnel, entry;
            if (!standIn.waitFor("tunnel port ", &tunnel, 5000) ||
                !standIn.waitFor("public port ", &entry, 5000)) {
                return;
            }
            m_measured.push_back(
                _start({selfPath(), "--role", "engine", tunnel, std::to_string(targetPort)}, b));
            std::string rest;
            if (standIn.waitFor("bound", &rest, 10000)) {
                m_port = std::atoi(entry.c_str());
            }
            return;
        }
        }
        // The programs may still be starting, so the port must be seen listening before a client
        // uses it. The direct case has no process to wait for, and the engine case has returned
        // above after its own check.
        if (kind != Kind::DIRECT && m_port > 0 && !waitListening(m_port, 5000)) {
            m_port = 0;
        }
    }
    // Cleared by hand because members are destroyed in reverse order of declaration, which would
    // drop the helpers first. This way the engine goes before the tunnel server it is connected
    // to, and the haproxy configuration is removed last.
    ~System() {
        m_measured.clear();
        m_helpers.clear();
        if (!m_config.empty()) {
            unlink(m_config.c_str());
        }
    }
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // 0 when the system did not come up.
    int port() const { return m_port; }
    Kind kind() const { return m_kind; }
    // CPU seconds of the relay processes (the engine alone, not the
    // stand-in server; both socat hops).
    double cpuSeconds() const { return _cpuSeconds(m_measured); }
    // The same for the helpers (the engine's stand-in tunnel server).
    double helperCpuSeconds() const { return _cpuSeconds(m_helpers); }
    // Memory is that of the process started last, not a sum: for two socat hops it is the one
    // facing the client.
    long peakKiB() const { return m_measured.empty() ? 0 : m_measured.back()->peakKiB(); }
    long residentKiB() const { return m_measured.empty() ? 0 : m_measured.back()->residentKiB(); }

private:
    // Adds up the CPU time used since the processes started. The measurements therefore read it
    // before and after a transfer and use the difference, which leaves the startup cost out.
    static double _cpuSeconds(const std::vector<std::unique_ptr<ChildProcess>>& processes) {
        double total = 0;
        for (const auto& p : processes) {
            p->settle(2000);
            total += p->cpuSeconds();
        }
        return total;
    }
    static std::unique_ptr<ChildProcess> _start(const std::vector<std::string>& argv, int cpu) {
        return std::make_unique<ChildProcess>(argv, cpu);
    }
    // With fork, socat serves each connection in a process of its own. The long backlog takes in
    // bursts such as 100 streams or 400 idle connections opened at once.
    static std::string _socatListen(int port) {
        return "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork,nodelay,backlog=4096";
    }

    Kind m_kind;
    int m_port = 0;
    std::vector<std::unique_ptr<ChildProcess>> m_measured;
    std::vector<std::unique_ptr<ChildProcess>> m_helpers;
    std::string m_config;
};

// NAN stands for not measured or failed. It is printed as "-" by cell and makes printRatio leave
// out the line, so one failed measurement does not spoil the rest of the report. The memory fields
// use 0 for the same purpose.
struct Figures {
    double up = NAN;    // Gbit/s, one stream client -> target
    double down = NAN;  // Gbit/s, one stream target -> client
    double cpuUp = NAN; // relay CPU s per GiB
    double cpuDown = NAN;
    double many = NAN; // Gbit/s total, 100 connections
    double cpuMany = NAN;
    // The engine's stand-in tunnel server, CPU s per GiB.
    double serverUp = NAN;
    double serverDown = NAN;
    double serverMany = NAN;
    double rtt0 = NAN; // us
    double rtt100 = NAN;
    double rtt400 = NAN;
    long manyPeakKiB = 0;
    long manyRssKiB = 0;
};

// Sends the streams and waits for the sink; seconds, or -1 when bytes were
// lost.
double upload(int port, bench::StreamSink& sink, int streams, size_t perStream) {
    // The clock starts before any thread or connection exists, so connecting through the relay is
    // part of the measured time.
    auto start = Clock::now();
    std::vector<std::thread> senders;
    for (int s = 0; s < streams; ++s) {
        senders.emplace_back([port, s, perStream] {
            int fd = bench::connectLoopback(port);
            if (fd < 0) {
                return;
            }
            // The stream number goes first, as four raw bytes in host order, followed by the
            // pattern made for that number. Both ends run on the same machine, so no byte order
            // conversion is needed.
            uint32_t id = static_cast<uint32_t>(s);
            bench::sendAll(fd, reinterpret_cast<const char*>(&id), sizeof id);
            bench::sendPattern(fd, id, perStream);
            // Half-closing marks the end of the data while the connection can still be read. The
            // thread then reads until the other side closes too, so it does not close its socket
            // while the relay is still passing bytes on.
            shutdown(fd, SHUT_WR);
            char byte;
            while (recv(fd, &byte, 1, 0) > 0) {
            }
            close(fd);
        });
    }
    auto deadline = Clock::now() + std::chrono::seconds(300);
    // Completion is judged at the receiver, not when the senders have handed over their bytes,
    // since those may still sit in socket buffers or in the relay. The 200 microsecond step limits
    // how exactly the end is seen.
    while (!sink.done() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Taken before the threads are joined, so that closing the connections does not count.
    double seconds = secondsSince(start);
    for (auto& t : senders) {
        t.join();
    }
    return sink.allGood() ? seconds : -1.0;
}

// Mean round trip in microseconds on one connection, with one message under way at a time. For
// example, 20000 rounds in 0.5 s give 25 us. A failed connect, send or receive gives NAN.
double pingPong(int port, int rounds) {
    int fd = bench::connectLoopback(port);
    if (fd < 0) {
        return NAN;
    }
    char msg[64];
    std::memset(msg, 'p', sizeof msg);
    // Unmeasured exchanges first, so connection setup and first-use costs do not enter the mean.
    for (int i = 0; i < 500; ++i) {
        if (!bench::sendAll(fd, msg, 64) || !bench::recvAll(fd, msg, 64)) {
            close(fd);
            return NAN;
        }
    }
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        if (!bench::sendAll(fd, msg, 64) || !bench::recvAll(fd, msg, 64)) {
            close(fd);
            return NAN;
        }
    }
    double us = secondsSince(start) * 1e6 / rounds;
    close(fd);
    return us;
}

// Measures one stream in each direction, with a new target and a new system for each, so nothing
// left from the upload reaches the download. When a system does not come up, the remaining figures
// keep their NAN.
void measureSingle(Kind kind, const Options& o, Figures* f) {
    size_t bytes = o.mib << 20;
    // CPU time is divided by this to make runs of different size comparable: --mib 256 gives 0.25,
    // so 0.1 s of CPU time is shown as 0.4 s per GiB.
    double gib = static_cast<double>(bytes) / (1 << 30);
    {
        // The target is declared before the system in each block, so the system is torn down first
        // and the target outlives the relay connected to it.
        bench::StreamSink sink(bytes, 1);
        System system(kind, sink.port(), o);
        if (system.port() == 0) {
            return;
        }
        double cpu0 = system.cpuSeconds();
        double server0 = system.helperCpuSeconds();
        double seconds = upload(system.port(), sink, 1, bytes);
        f->up = seconds > 0 ? gbit(static_cast<double>(bytes), seconds) : NAN;
        // The direct case runs no relay process, so a CPU figure of 0 would be misleading in the
        // table; NAN shows it as "-".
        f->cpuUp = kind == Kind::DIRECT ? NAN : (system.cpuSeconds() - cpu0) / gib;
        f->serverUp = kind == Kind::ENGINE ? (system.helperCpuSeconds() - server0) / gib : NAN;
    }
    {
        bench::StreamSource source;
        System system(kind, source.port(), o);
        if (system.port() == 0) {
            return;
        }
        double cpu0 = system.cpuSeconds();
        double server0 = system.helperCpuSeconds();
        auto start = Clock::now();
        bool good = bench::StreamSource::download(system.port(), 1, static_cast<uint32_t>(o.mib));
        double seconds = secondsSince(start);
        f->down = good ? gbit(static_cast<double>(bytes), seconds) : NAN;
        f->cpuDown = kind == Kind::DIRECT ? NAN : (system.cpuSeconds() - cpu0) / gib;
        f->serverDown = kind == Kind::ENGINE ? (system.helperCpuSeconds() - server0) / gib : NAN;
    }
}

// The amount is fixed and does not follow --mib: 100 streams of 8 MiB are 800 MiB, or 0.78125 GiB,
// the divisor for the CPU figures.
void measureMany(Kind kind, const Options& o, Figures* f) {
    const int streams = 100;
    const size_t perStream = 8u << 20;
    bench::StreamSink sink(perStream, streams);
    System system(kind, sink.port(), o);
    if (system.port() == 0) {
        return;
    }
    double cpu0 = system.cpuSeconds();
    double server0 = system.helperCpuSeconds();
    double seconds = upload(system.port(), sink, streams, perStream);
    double gib = static_cast<double>(perStream) * streams / (1 << 30);
    f->many = seconds > 0 ? gbit(static_cast<double>(perStream) * streams, seconds) : NAN;
    f->cpuMany = kind == Kind::DIRECT ? NAN : (system.cpuSeconds() - cpu0) / gib;
    f->serverMany = kind == Kind::ENGINE ? (system.helperCpuSeconds() - server0) / gib : NAN;
    // Read after the transfer but while the system object still exists, since the processes are
    // gone once it is destroyed.
    f->manyPeakKiB = system.peakKiB();
    f->manyRssKiB = system.residentKiB();
}

// Each idle count gets a fresh echo server and system, so the accepted counter starts at 0 and no
// earlier connections weigh on the result. Without withIdle the loop ends after the round with no
// idle connections.
void measureRoundTrips(Kind kind, const Options& o, bool withIdle, Figures* f) {
    for (int idle : {0, 100, 400}) {
        if (idle > 0 && !withIdle) {
            break;
        }
        bench::EchoServer echo;
        System system(kind, echo.port(), o);
        if (system.port() == 0) {
            return;
        }
        std::vector<int> idleFds;
        for (int i = 0; i < idle; ++i) {
            idleFds.push_back(bench::connectLoopback(system.port()));
        }
        // Relayed all the way: the target has accepted every one of them.
        auto deadline = Clock::now() + std::chrono::seconds(20);
        while (echo.accepted() < idle && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // If some idle connections did not reach the target in time, the figure would belong to a
        // smaller load than its column says, so NAN is stored instead.
        double us = echo.accepted() >= idle ? pingPong(system.port(), o.rounds) : NAN;
        (idle == 0 ? f->rtt0 : idle == 100 ? f->rtt100 : f->rtt400) = us;
        for (int fd : idleFds) {
            // A failed connect was stored as a negative number and has nothing to close.
            if (fd >= 0) {
                close(fd);
            }
        }
    }
}

std::string cell(double value, const char* format) {
    if (std::isnan(value)) {
        return "-";
    }
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Prints engine / peer, and a verdict when a goal is given. With 9.2 against 8.0 Gbit/s the ratio
// is 1.15, which meets a goal of >= 1.0; for CPU time and round trips a smaller ratio is better
// and the comparison turns round. A missing value on either side, or a peer of 0, prints nothing.
void printRatio(const char* what, double engine, double peer, const char* peerName, double goal,
                bool higherIsBetter) {
    if (std::isnan(engine) || std::isnan(peer) || peer == 0) {
        return;
    }
    double ratio = engine / peer;
    if (std::isnan(goal)) {
        std::printf("  %-34s %6.2fx %s\n", what, ratio, peerName);
        return;
    }
    bool met = higherIsBetter ? ratio >= goal : ratio <= goal;
    std::printf("  %-34s %6.2fx %-22s (goal %s %.1fx: %s)\n", what, ratio, peerName,
                higherIsBetter ? ">=" : "<=", goal, met ? "met" : "NOT met");
}

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--mib N] [--rounds N] [--no-pin] [--cpus A,B] [--only NAME]\n", program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // The child roles are handled before anything else, so a relay process does not parse
    // benchmark options, change its affinity or create a temporary directory. The engine role
    // needs exactly two ports, the plain role one.
    if (argc >= 4 && std::strcmp(argv[1], "--role") == 0) {
        if (std::strcmp(argv[2], "engine") == 0 && argc == 5) {
            return runEngine(std::atoi(argv[3]), std::atoi(argv[4]));
        }
        if (std::strcmp(argv[2], "plain") == 0) {
            return runPlainRelay(std::atoi(argv[3]));
        }
        return usage(argv[0]);
    }
    qk::core::platform::initProcess();
    Options o;
    int cpus = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    // Takes the last two cores when there are at least four, for example 6 and 7 of 8, which
    // leaves two or more for clients and targets. On smaller machines pinning stays off unless
    // --cpus names the cores.
    o.cpuA = cpus >= 4 ? cpus - 2 : -1;
    o.cpuB = cpus >= 4 ? cpus - 1 : -1;
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value but stands last fails the i + 1 test, falls through to the
        // final branch and ends in the usage text.
        if (std::strcmp(argv[i], "--mib") == 0 && i + 1 < argc) {
            o.mib = std::max<size_t>(1, std::strtoull(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            o.rounds = std::max(100, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            o.only = argv[++i];
        } else if (std::strcmp(argv[i], "--no-pin") == 0) {
            o.pin = false;
        } else if (std::strcmp(argv[i], "--cpus") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%d,%d", &o.cpuA, &o.cpuB) != 2) {
                return usage(argv[0]);
            }
        } else {
            return usage(argv[0]);
        }
    }
    // Pinning needs two different valid cores; otherwise it is switched off as a whole, and
    // neither the relays nor the clients are bound.
    o.pin = o.pin && o.cpuA >= 0 && o.cpuB >= 0 && o.cpuA != o.cpuB;
    if (o.pin) {
        // The clients and targets keep off the relays' cores.
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int c = 0; c < cpus; ++c) {
            if (c != o.cpuA && c != o.cpuB) {
                CPU_SET(c, &set);
            }
        }
        // Done before the client threads are created, because new threads inherit the mask of the
        // thread that starts them.
        sched_setaffinity(0, sizeof set, &set);
    }
    o.socat = findProgram("socat");
    o.haproxy = findProgram("haproxy");
    o.standIn = besideSelf("bench_TunnelStandIn");
    char dir[] = "/tmp/qk-forward-bench-XXXXXX";
    // mkdtemp replaces the X characters in place, so dir must be a writable array. From here on it
    // holds the real name, which rmdir uses at the end.
    if (mkdtemp(dir) == nullptr) {
        return 1;
    }
    o.tempDir = dir;
    bench::patternBlock();

    std::vector<Kind> kinds{Kind::DIRECT, Kind::PLAIN};
    if (!o.socat.empty()) {
        kinds.push_back(Kind::SOCAT);
        kinds.push_back(Kind::SOCAT2);
    }
    if (!o.haproxy.empty()) {
        kinds.push_back(Kind::HAPROXY);
    }
    kinds.push_back(Kind::ENGINE);
    if (!o.only.empty()) {
        std::vector<Kind> chosen;
        for (Kind kind : kinds) {
            // The direct case stays in whatever the filter says, as the reference without a relay.
            if (kind == Kind::DIRECT || std::string(nameOf(kind)).find(o.only) != std::string::npos) {
                chosen.push_back(kind);
            }
        }
        kinds.swap(chosen);
    }

    std::printf("forward benchmark on loopback: one stream of %zu MiB each way, 100 x 8 MiB concurrent, "
                "%d round trips of 64 bytes\n",
                o.mib, o.rounds);
    if (o.pin) {
        std::printf("relays pinned: one-hop systems on CPU %d, two-hop systems on CPUs %d and %d\n", o.cpuB,
                    o.cpuA, o.cpuB);
    }
    if (o.socat.empty() || o.haproxy.empty()) {
        std::printf("not installed, left out: %s%s (apt-get install socat haproxy)\n",
                    o.socat.empty() ? "socat " : "", o.haproxy.empty() ? "haproxy" : "");
    }
    std::map<Kind, Figures> figures;
    for (Kind kind : kinds) {
        Figures& f = figures[kind];
        measureSingle(kind, o, &f);
        measureMany(kind, o, &f);
        measureRoundTrips(kind, o, kind == Kind::ENGINE || kind == Kind::HAPROXY, &f);
        // Progress goes to stderr, so redirected standard output holds just the report.
        std::fprintf(stderr, "  measured %s\n", nameOf(kind));
    }

    std::printf("\n%-20s %9s %9s %9s %9s %10s %9s %9s %9s %9s\n", "system", "up Gb/s", "down Gb/s",
                "CPU s/GiB", "(down)", "100c Gb/s", "(CPU)", "rtt us", "rtt+100", "rtt+400");
    for (Kind kind : kinds) {
        const Figures& f = figures[kind];
        std::printf("%-20s %9s %9s %9s %9s %10s %9s %9s %9s %9s\n", nameOf(kind), cell(f.up, "%.2f").c_str(),
                    cell(f.down, "%.2f").c_str(), cell(f.cpuUp, "%.2f").c_str(),
                    cell(f.cpuDown, "%.2f").c_str(), cell(f.many, "%.2f").c_str(),
                    cell(f.cpuMany, "%.2f").c_str(), cell(f.rtt0, "%.1f").c_str(),
                    cell(f.rtt100, "%.1f").c_str(), cell(f.rtt400, "%.1f").c_str());
    }
    // When --only has filtered the engine out, this lookup inserts an entry of defaults, whose NAN
    // values print as "-" and suppress the engine ratios.
    const Figures& e = figures[Kind::ENGINE];
    std::printf("\nthe engine's stand-in tunnel server, CPU s/GiB: up %s, down %s, 100 connections %s\n",
                cell(e.serverUp, "%.2f").c_str(), cell(e.serverDown, "%.2f").c_str(),
                cell(e.serverMany, "%.2f").c_str());
    std::printf("\nengine memory at 100 connections: %ld KiB resident at the end, %ld KiB peak "
                "(goal <= 8192 KiB: %s)\n",
                e.manyRssKiB, e.manyPeakKiB, e.manyPeakKiB > 0 && e.manyPeakKiB <= 8192 ? "met" : "NOT met");
    std::printf("engine ratios:\n");
    for (Kind peer : kinds) {
        if (peer == Kind::ENGINE) {
            continue;
        }
        const Figures& p = figures[peer];
        std::string name = std::string("to ") + nameOf(peer);
        // The goals depend on the peer: throughput of one stream is held against the two-hop socat
        // chain, which has as many hops as the engine path, CPU time against a single socat, and
        // 100 connections against haproxy. NAN prints the ratio without a verdict.
        double streamGoal = peer == Kind::SOCAT2 ? 1.0 : NAN;
        printRatio("one stream up", e.up, p.up, name.c_str(), streamGoal, true);
        printRatio("one stream down", e.down, p.down, name.c_str(), streamGoal, true);
        if (peer != Kind::DIRECT) {
            double cpuGoal = peer == Kind::SOCAT ? 1.0 : NAN;
            printRatio("CPU per GiB up", e.cpuUp, p.cpuUp, name.c_str(), cpuGoal, false);
            printRatio("CPU per GiB down", e.cpuDown, p.cpuDown, name.c_str(), cpuGoal, false);
        }
        printRatio("100 connections", e.many, p.many, name.c_str(), peer == Kind::HAPROXY ? 1.0 : NAN, true);
        printRatio("round trip", e.rtt0, p.rtt0, name.c_str(), NAN, false);
    }
    // Here the engine is compared with itself: 33 us with 400 idle connections against 30 us with
    // none is 1.10x, the limit of the goal.
    printRatio("round trip, 400 idle / none", e.rtt400, e.rtt0, "", 1.1, false);
    printRatio("round trip, 100 idle / none", e.rtt100, e.rtt0, "", NAN, false);
    std::printf(
        "(goals: one stream >= 1.0x socat x2 both ways; CPU per GiB <= 1.0x socat; 100 connections >= "
        "1.0x haproxy; 400 idle <= 1.1x none; memory <= 8 MiB)\n");
    // rmdir removes only an empty directory. That works out because each System deletes its
    // haproxy configuration when it is destroyed, and all of them are gone by now.
    rmdir(dir);
    return 0;
}
