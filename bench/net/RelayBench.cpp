// Throughput and latency of two TCP channels relaying between two loopback
// connections on one selector (the shape of the tunnel's relay), against a
// direct loopback stream and a plain 8 KiB poll relay measured in the same
// run; then the same relay with 1000 concurrent connections.
//
// Usage: bench_RelayBench [megabytes per bulk run, default 1024]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/Binary.h"
#include "net/channel/TcpSocketChannel.h"
#include "net/socket/NetworkInit.h"
#include "net/socket/Socket.h"
#include "net/socket/SocketEventSelector.h"

namespace {

using qk::core::Binary;
using qk::net::IpAddress;
using qk::net::Socket;
using qk::net::SocketAddress;
using qk::net::SocketEventSelector;
using qk::net::TcpSocketChannel;
using Clock = std::chrono::steady_clock;

constexpr uint32_t LOOPBACK = 0x7F000001u;
// Odd length, so chunk boundaries wander over the pattern.
constexpr size_t PATTERN = (1u << 20) + 7;
// Credit the relay grants ahead of what the far side has taken.
constexpr int RELAY_WINDOW = 256 * 1024;

// A slice of up to PATTERN bytes can start at any offset below PATTERN without wrapping: at offset
// 951417 a 262144-byte slice runs on into the second copy. main fills it before the benchmark's
// threads start and nothing writes it later, so they share it without a lock.
std::vector<char> g_pattern; // twice PATTERN long, for contiguous slices

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Resident memory of the whole process: the second field of statm counts pages, so 1000 pages of
// 4096 bytes give 4000 KiB. An unreadable file yields 0.
long rssKiB() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f != nullptr) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

sockaddr_in loopback(uint16_t port) {
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

uint16_t portOf(int fd) {
    sockaddr_in a = {};
    socklen_t n = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

// Port 0 lets the kernel choose a free port, which portOf() reads back. The backlog lets a connect
// finish before anyone calls accept, which is why callers can connect and then accept on one
// thread.
int rawListener() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(fd, 1024) != 0) {
        std::perror("listen");
        std::exit(1);
    }
    return fd;
}

int rawConnect(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    return fd;
}

int rawAccept(int listener) {
    int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        std::perror("accept");
        std::exit(1);
    }
    return fd;
}

void noDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

// Writes total pattern bytes, then ends the stream.
void source(int fd, long long total) {
    // send may take fewer bytes than offered, so done moves by r and the next slice begins exactly
    // where the kernel stopped. At done = 2000000 the offset is 2000000 - 1048583 = 951417.
    long long done = 0;
    while (done < total) {
        size_t offset = static_cast<size_t>(done % PATTERN);
        size_t n = static_cast<size_t>(std::min<long long>(total - done, 256 * 1024));
        ssize_t r = send(fd, g_pattern.data() + offset, n, MSG_NOSIGNAL);
        if (r <= 0) {
            std::perror("source send");
            break;
        }
        done += r;
    }
    // Ends only the sending direction. This end of stream is what lets the relay finish and sink()
    // return.
    shutdown(fd, SHUT_WR);
}

// Reads until the end of the stream; whether exactly total pattern bytes came.
// *last is the time the last byte arrived.
bool sink(int fd, long long total, Clock::time_point* last) {
    std::vector<char> buffer(256 * 1024);
    long long got = 0;
    bool same = true;
    for (;;) {
        ssize_t r = recv(fd, buffer.data(), buffer.size(), 0);
        if (r <= 0) {
            break;
        }
        size_t offset = static_cast<size_t>(got % PATTERN);
        // After the first mismatch no more bytes are compared, but the loop keeps reading so that
        // the sender is not left blocked on a full buffer.
        same = same && std::memcmp(buffer.data(), g_pattern.data() + offset, static_cast<size_t>(r)) == 0;
        got += r;
        if (got == total) {
            *last = Clock::now();
        }
    }
    return same && got == total;
}

struct Stream {
    double gbits;
    bool ok;
};

// Times a bulk transfer from a source on `from` to a sink on `to`, while
// relay (if any) runs on its own thread.
template <typename Relay> Stream timeStream(int from, int to, long long total, Relay relay) {
    Clock::time_point last = Clock::now();
    std::thread relayThread(relay);
    Clock::time_point start = Clock::now();
    std::thread sourceThread(source, from, total);
    bool ok = sink(to, total, &last);
    sourceThread.join();
    relayThread.join();
    // The clock stops at the last byte, not at the joins, so tearing down is not counted.
    // 1073741824 bytes in 2 s give 8589934592 / 2 / 1e9 = 4.29 Gbit/s.
    return {static_cast<double>(total) * 8 / seconds(start, last) / 1e9, ok};
}

Stream direct(long long total) {
    int listener = rawListener();
    int client = rawConnect(portOf(listener));
    int server = rawAccept(listener);
    Stream s = timeStream(client, server, total, [] {});
    close(client);
    close(server);
    close(listener);
    return s;
}

// The reference: one 8 KiB buffer, poll, read, write, on raw descriptors.
void plainRelay(int a, int b) {
    fcntl(a, F_SETFL, O_NONBLOCK);
    fcntl(b, F_SETFL, O_NONBLOCK);
    char buffer[8192];
    size_t have = 0, pos = 0;
    bool eof = false;
    for (;;) {
        // The buffer must be empty as well as the input ended, or the last bytes read before the
        // end would be dropped.
        if (have == pos && eof) {
            break;
        }
        // have == pos means an empty buffer. Input is asked for only then and output only while
        // bytes wait, so the relay never reads over unsent data and does not wake for a socket
        // that is merely writable.
        pollfd p[2] = {{a, static_cast<short>(have == pos && !eof ? POLLIN : 0), 0},
                       {b, static_cast<short>(have > pos ? POLLOUT : 0), 0}};
        if (poll(p, 2, 1000) < 0) {
            break;
        }
        if (have == pos && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t r = read(a, buffer, sizeof(buffer));
            if (r > 0) {
                have = static_cast<size_t>(r);
                pos = 0;
            } else if (r == 0 || errno != EAGAIN) {
                eof = true;
            }
        }
        if (have > pos && (p[1].revents & (POLLOUT | POLLHUP | POLLERR))) {
            ssize_t r = send(b, buffer + pos, have - pos, MSG_NOSIGNAL);
            if (r > 0) {
                pos += static_cast<size_t>(r);
            } else if (errno != EAGAIN) {
                break;
            }
        }
    }
    shutdown(b, SHUT_WR);
}

// The reference for round trips: both directions, 8 KiB each, until stop.
void plainDuplexRelay(int a, int b, const std::atomic<bool>* stop) {
    fcntl(a, F_SETFL, O_NONBLOCK);
    fcntl(b, F_SETFL, O_NONBLOCK);
    struct Way {
        int from, to;
        char buffer[8192];
        size_t have = 0, pos = 0;
    } ways[2];
    // Each direction has its own buffer and positions, so a stalled one does not stop the other.
    // Both sockets appear twice in p: entries 2w and 2w + 1 are the input and output of direction
    // w.
    ways[0].from = a;
    ways[0].to = b;
    ways[1].from = b;
    ways[1].to = a;
    while (!stop->load()) {
        pollfd p[4];
        for (int w = 0; w < 2; ++w) {
            p[2 * w] = {ways[w].from, static_cast<short>(ways[w].have == ways[w].pos ? POLLIN : 0), 0};
            p[2 * w + 1] = {ways[w].to, static_cast<short>(ways[w].have > ways[w].pos ? POLLOUT : 0), 0};
        }
        if (poll(p, 4, 50) <= 0) {
            continue;
        }
        for (int w = 0; w < 2; ++w) {
            Way& x = ways[w];
            if (x.have == x.pos && (p[2 * w].revents & POLLIN)) {
                ssize_t r = read(x.from, x.buffer, sizeof(x.buffer));
                if (r > 0) {
                    x.have = static_cast<size_t>(r);
                    x.pos = 0;
                }
            }
            // Sends at once after a read instead of waiting for another poll, which saves a system
            // call per hop. A refused or partial send leaves pos below have, and the next poll
            // asks for POLLOUT.
            if (x.have > x.pos) {
                ssize_t r = send(x.to, x.buffer + x.pos, x.have - x.pos, MSG_NOSIGNAL);
                if (r > 0) {
                    x.pos += static_cast<size_t>(r);
                }
            }
        }
    }
}

// The two ends of one relayed connection as our library sees them: `a` is
// accepted from the client, `b` connected to the server.
struct Legs {
    // Legs does not close the raw descriptors; the code that made the legs closes them or passes
    // them to an EchoPath.
    int client = -1; // raw: the outside client
    int server = -1; // raw: the outside server's accepted end
    Socket a, b;
};

// Connects the client to front, then b to the back listener, accepting after each connect. Each
// accept takes the connection just made as long as nobody else connects to these listeners, which
// is what pairs the four ends correctly.
Legs makeLegs(Socket& front, int backListener) {
    Legs legs;
    legs.client = rawConnect(front.localAddress().port);
    if (!front.accept(&legs.a)) {
        std::fprintf(stderr, "accept failed\n");
        std::exit(1);
    }
    legs.b = Socket(Socket::TCP);
    if (!legs.b.connect(SocketAddress(IpAddress(LOOPBACK), portOf(backListener)))) {
        std::fprintf(stderr, "connect failed\n");
        std::exit(1);
    }
    legs.server = rawAccept(backListener);
    return legs;
}

Socket frontListener() {
    Socket s(Socket::TCP);
    s.setReuseAddress(true);
    if (!s.bind(SocketAddress(IpAddress(LOOPBACK), 0)) || !s.listen()) {
        std::fprintf(stderr, "front listener failed\n");
        std::exit(1);
    }
    return s;
}

// One relayed connection on a selector: bytes from a go to b and back, a's
// credit given back as b writes (and the other way), an end passed on as a
// close after send.
struct RelayPair {
    // The callbacks capture this, so a RelayPair must stay at one address while its channels live.
    // manyConnections() keeps them behind unique_ptr, so a growing vector does not move them.
    RelayPair(Legs& legs, SocketEventSelector* selector, int window)
        : a(&legs.a, selector), b(&legs.b, selector) {
        for (TcpSocketChannel* c : {&a, &b}) {
            c->idleTimer.restart(0);
            c->recvBufferKeep = 0x10000;
            c->sendBufferKeep = 0x10000;
            c->socket().setNoDelay(true);
        }
        a.onRecv = [this](Binary& data) { b.send(data); };
        b.onRecv = [this](Binary& data) { a.send(data); };
        // Credit comes back only for bytes the far channel reports as sent, so a slow reader on
        // one side slows reading on the other. With a window of 262144, 100000 received leave
        // 162144, and 60000 sent raise it to 222144.
        b.onSent = [this](int n) { a.addRecvLength(n); };
        a.onSent = [this](int n) { b.addRecvLength(n); };
        // closeAfterSend lets the bytes still queued in the other channel go out before it closes;
        // a plain close here could cut off the tail.
        a.onClose = [this] {
            b.closeAfterSend();
            ++closed;
        };
        b.onClose = [this] {
            a.closeAfterSend();
            ++closed;
        };
        a.addRecvLength(window);
        b.addRecvLength(window);
    }
    bool done() const { return closed == 2; }

    TcpSocketChannel a, b;
    int closed = 0;
};

Stream plain(long long total) {
    Socket front = frontListener();
    int back = rawListener();
    Legs legs = makeLegs(front, back);
    // The plain relay runs on raw descriptors: take them out of the sockets.
    int a = dup(legs.a.handle());
    int b = dup(legs.b.handle());
    // The dup descriptors refer to the same connections, so these stay up when the Socket objects
    // are replaced. From here a and b belong to this function, which closes them after the relay
    // thread has been joined.
    legs.a = Socket();
    legs.b = Socket();
    Stream s = timeStream(legs.client, legs.server, total, [a, b] { plainRelay(a, b); });
    close(a);
    close(b);
    close(legs.client);
    close(legs.server);
    close(back);
    return s;
}

Stream channels(long long total) {
    Socket front = frontListener();
    int back = rawListener();
    Legs legs = makeLegs(front, back);
    // The selector is declared before the pair, so the pair and its channels are destroyed while
    // the selector still exists. The pair is set up on this thread, then used only by the relay
    // thread until timeStream() has joined it.
    SocketEventSelector selector(1000);
    RelayPair pair(legs, &selector, RELAY_WINDOW);
    Stream s = timeStream(legs.client, legs.server, total, [&] {
        // The server never ends its side: the relay is done when the client's
        // end has reached it.
        while (!(pair.closed >= 1 && !pair.b.isOpen())) {
            selector.run(1000);
        }
    });
    close(legs.client);
    close(legs.server);
    close(back);
    return s;
}

// One path for 64-byte round trips: a client, an echo behind it, and
// whatever relays between them on its own thread until stopped.
struct EchoPath {
    EchoPath(int clientFd, int serverFd, const std::function<void(const std::atomic<bool>*)>& relayLoop)
        : client(clientFd), server(serverFd) {
        noDelay(client);
        noDelay(server);
        echo = std::thread([this] {
            char b[64];
            for (;;) {
                size_t got = 0;
                // TCP keeps no message boundaries, so 64 bytes may come as 40 and then 24; the
                // echo answers only once all are in.
                while (got < 64) {
                    ssize_t r = recv(server, b + got, 64 - got, 0);
                    if (r <= 0) {
                        return;
                    }
                    got += static_cast<size_t>(r);
                }
                send(server, b, 64, MSG_NOSIGNAL);
            }
        });
        relay = std::thread([this, relayLoop] { relayLoop(&stop); });
    }
    // The order matters. The relay loop is stopped while the connection is still up, then shutdown
    // wakes the echo thread from its blocking recv. Closing comes last, when neither thread uses
    // the descriptors.
    ~EchoPath() {
        stop.store(true);
        relay.join();
        shutdown(server, SHUT_RDWR);
        echo.join();
        close(client);
        close(server);
    }
    // Microseconds per round trip over n round trips.
    double measure(int n) {
        char msg[64] = {};
        char back[64];
        Clock::time_point start = Clock::now();
        for (int i = 0; i < n; ++i) {
            msg[0] = static_cast<char>(i);
            send(client, msg, 64, MSG_NOSIGNAL);
            size_t got = 0;
            while (got < 64) {
                ssize_t r = recv(client, back + got, 64 - got, 0);
                if (r <= 0) {
                    return -1;
                }
                got += static_cast<size_t>(r);
            }
        }
        return seconds(start, Clock::now()) * 1e6 / n;
    }

    int client;
    int server;
    std::atomic<bool> stop{false};
    std::thread echo;
    std::thread relay;
};

// Takes a copy, so the caller's order is kept. With 15 values the index is 7, the middle one; the
// vector must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Many {
    double gbits;
    bool ok;
    double idleBytesPerConnection;
    double peakBytesPerConnection;
    double seconds;
};

// count relayed connections moving perConnection bytes each at once.
Many manyConnections(int count, long long perConnection) {
    Socket front = frontListener();
    int back = rawListener();
    long before = rssKiB();
    std::vector<Legs> legs;
    // The reserve keeps push_back from reallocating, so a Legs handed to a RelayPair by reference
    // stays where it is.
    legs.reserve(static_cast<size_t>(count));
    SocketEventSelector selector(1000);
    std::vector<std::unique_ptr<RelayPair>> pairs;
    for (int i = 0; i < count; ++i) {
        legs.push_back(makeLegs(front, back));
        pairs.push_back(std::make_unique<RelayPair>(legs.back(), &selector, 64 * 1024));
    }
    long idle = rssKiB();
    std::atomic<bool> stop{false};
    std::atomic<long> peak{idle};
    std::thread relayThread([&] {
        while (!stop.load()) {
            selector.run(100);
            long now = rssKiB();
            // Only this thread writes peak once it runs, so a separate load and store lose no
            // update. Memory is sampled between selector runs, not during them.
            if (now > peak.load()) {
                peak.store(now);
            }
        }
    });
    // The outside world: every client writes, every server reads and checks.
    std::vector<long long> sent(static_cast<size_t>(count), 0), got(static_cast<size_t>(count), 0);
    std::vector<bool> same(static_cast<size_t>(count), true), ended(static_cast<size_t>(count), false);
    std::vector<pollfd> fds;
    for (Legs& l : legs) {
        fcntl(l.client, F_SETFL, O_NONBLOCK);
        fcntl(l.server, F_SETFL, O_NONBLOCK);
    }
    std::vector<char> buffer(65536);
    int finished = 0;
    Clock::time_point start = Clock::now();
    // The time limit keeps a stalled connection from hanging the benchmark; a run cut short leaves
    // finished below count and is reported as failed.
    Clock::time_point deadline = start + std::chrono::seconds(120);
    while (finished < count && Clock::now() < deadline) {
        fds.clear();
        // Builds a dense list: a connection adds its client while it has bytes to send and its
        // server until the end is seen. The loop after poll repeats the same two tests in the same
        // order, so k finds the right entry. If connection 0 has sent everything and connection 1
        // has not, entry 0 is the server of 0 and entry 1 the client of 1.
        for (int i = 0; i < count; ++i) {
            if (sent[static_cast<size_t>(i)] < perConnection) {
                fds.push_back({legs[static_cast<size_t>(i)].client, POLLOUT, 0});
            }
            if (!ended[static_cast<size_t>(i)]) {
                fds.push_back({legs[static_cast<size_t>(i)].server, POLLIN, 0});
            }
        }
        if (poll(fds.data(), fds.size(), 1000) <= 0) {
            continue;
        }
        size_t k = 0;
        for (int i = 0; i < count; ++i) {
            size_t ui = static_cast<size_t>(i);
            if (sent[ui] < perConnection) {
                if (fds[k++].revents != 0) {
                    size_t offset = static_cast<size_t>(sent[ui] % PATTERN);
                    size_t n = static_cast<size_t>(std::min<long long>(perConnection - sent[ui], 65536));
                    ssize_t r = send(legs[ui].client, g_pattern.data() + offset, n, MSG_NOSIGNAL);
                    if (r > 0) {
                        sent[ui] += r;
                        if (sent[ui] == perConnection) {
                            // The end of stream passes through the relay as a close and shows up
                            // as r == 0 at the server, which is what counts a connection as
                            // finished.
                            shutdown(legs[ui].client, SHUT_WR);
                        }
                    }
                }
            }
            if (!ended[ui]) {
                if (fds[k++].revents != 0) {
                    ssize_t r = recv(legs[ui].server, buffer.data(), buffer.size(), 0);
                    if (r > 0) {
                        size_t offset = static_cast<size_t>(got[ui] % PATTERN);
                        same[ui] = same[ui] && std::memcmp(buffer.data(), g_pattern.data() + offset,
                                                           static_cast<size_t>(r)) == 0;
                        got[ui] += r;
                    } else if (r == 0 || errno != EAGAIN) {
                        ended[ui] = true;
                        ++finished;
                    }
                }
            }
        }
    }
    Clock::time_point end = Clock::now();
    // The relay thread must be gone before the pairs are destroyed, since selector.run() calls
    // into their channels.
    stop.store(true);
    relayThread.join();
    bool ok = finished == count;
    long long total = 0;
    for (int i = 0; i < count; ++i) {
        size_t ui = static_cast<size_t>(i);
        ok = ok && same[ui] && got[ui] == perConnection;
        total += got[ui];
    }
    pairs.clear();
    for (Legs& l : legs) {
        close(l.client);
        close(l.server);
    }
    close(back);
    // RSS is in KiB, so growth of 5000 KiB over 1000 connections is 5120 bytes each. The test's
    // own buffers and thread stack count towards the peak too.
    return {static_cast<double>(total) * 8 / seconds(start, end) / 1e9, ok,
            static_cast<double>(idle - before) * 1024 / count,
            static_cast<double>(peak.load() - before) * 1024 / count, seconds(start, end)};
}

} // namespace

int main(int argc, char** argv) {
    int limit = qk::net::initNetwork();
    long long megabytes = argc > 1 ? std::atoll(argv[1]) : 1024;
    if (megabytes <= 0) {
        std::fprintf(stderr, "usage: %s [MiB of the bulk transfer, default 1024]\n", argv[0]);
        return 2;
    }
    long long total = megabytes * 1024 * 1024;
    g_pattern.resize(2 * PATTERN);
    unsigned x = 12345;
    for (size_t i = 0; i < PATTERN; ++i) {
        // A linear congruential generator with unsigned wrap-around, so each run has the same
        // data. It takes bits 16 to 23, as the lowest bits of such a generator repeat after short
        // cycles. Writing both copies together keeps the bytes at i and i + PATTERN equal.
        x = x * 1103515245u + 12345u;
        g_pattern[i] = g_pattern[i + PATTERN] = static_cast<char>(x >> 16);
    }
    std::printf("bulk transfer of %lld MiB over loopback (descriptor limit %d)\n", megabytes, limit);

    Stream d = direct(total);
    Stream p = plain(total);
    Stream c = channels(total);
    std::printf("  direct stream          %6.2f Gbit/s %s\n", d.gbits, d.ok ? "" : "(DATA WRONG)");
    std::printf("  plain 8 KiB poll relay %6.2f Gbit/s %s  %.2f of direct\n", p.gbits,
                p.ok ? "" : "(DATA WRONG)", p.gbits / d.gbits);
    std::printf("  channel relay          %6.2f Gbit/s %s  %.2f of direct, %.2f of the plain relay\n",
                c.gbits, c.ok ? "" : "(DATA WRONG)", c.gbits / d.gbits, c.gbits / p.gbits);

    // Interleaved rounds on three standing paths; the median round of each is
    // reported, so a burst of load elsewhere on the machine weighs little.
    const int rounds = 15;
    const int perRound = 2000;
    Socket front = frontListener();
    int back = rawListener();
    int directListener = rawListener();
    int directClient = rawConnect(portOf(directListener));
    int directServer = rawAccept(directListener);
    close(directListener);
    Legs plainLegs = makeLegs(front, back);
    int plainA = dup(plainLegs.a.handle());
    int plainB = dup(plainLegs.b.handle());
    plainLegs.a = Socket();
    plainLegs.b = Socket();
    // RelayPair sets the same option on its sockets; without it here the comparison could also
    // measure the delays of Nagle's algorithm.
    noDelay(plainA);
    noDelay(plainB);
    Legs channelLegs = makeLegs(front, back);
    close(back);
    SocketEventSelector selector(1000);
    RelayPair pair(channelLegs, &selector, RELAY_WINDOW);
    std::vector<double> directRounds, plainRounds, channelRounds;
    {
        // These paths live in their own block so that their threads are joined before plainA and
        // plainB are closed and before pair and selector go away.
        EchoPath directPath(directClient, directServer, [](const std::atomic<bool>*) {});
        EchoPath plainPath(
            plainLegs.client, plainLegs.server,
            [plainA, plainB](const std::atomic<bool>* stop) { plainDuplexRelay(plainA, plainB, stop); });
        EchoPath channelPath(channelLegs.client, channelLegs.server,
                             [&selector](const std::atomic<bool>* stop) {
                                 while (!stop->load()) {
                                     selector.run(50);
                                 }
                             });
        directPath.measure(perRound);
        plainPath.measure(perRound);
        channelPath.measure(perRound);
        for (int r = 0; r < rounds; ++r) {
            directRounds.push_back(directPath.measure(perRound));
            plainRounds.push_back(plainPath.measure(perRound));
            channelRounds.push_back(channelPath.measure(perRound));
        }
    }
    close(plainA);
    close(plainB);
    double directRtt = median(directRounds);
    double plainRtt = median(plainRounds);
    double relayRtt = median(channelRounds);
    std::printf("64-byte ping-pong, median of %d interleaved rounds of %d round trips\n", rounds, perRound);
    std::printf("  direct                 %6.1f us per round trip\n", directRtt);
    std::printf("  plain 8 KiB poll relay %6.1f us per round trip  (+%.1f us, %.2f x direct)\n", plainRtt,
                plainRtt - directRtt, plainRtt / directRtt);
    // The last ratio compares only the time each relay adds: direct 20, plain 30 and channel 35 us
    // give (35 - 20) / (30 - 20) = 1.50.
    std::printf(
        "  channel relay          %6.1f us per round trip  (+%.1f us, %.2f x direct, %.2f x the plain "
        "relay's added time)\n",
        relayRtt, relayRtt - directRtt, relayRtt / directRtt,
        (relayRtt - directRtt) / (plainRtt - directRtt));

    const int count = 1000;
    // Splits the bulk amount over the connections: 1024 MiB gives 1073741 bytes each, printed as
    // 1048 KiB. A 10 MiB run would give 10485, so the floor of 65536 applies and more is moved
    // than was asked for.
    long long each = std::max<long long>(total / count, 64 * 1024);
    Many m = manyConnections(count, each);
    std::printf("%d concurrent relayed connections, %lld KiB each\n", count, each / 1024);
    std::printf("  throughput             %6.2f Gbit/s in %.2f s, every byte arrived: %s\n", m.gbits,
                m.seconds, m.ok ? "yes" : "NO");
    std::printf("  memory per connection  %.0f bytes idle, %.0f bytes at peak (two channels, process RSS)\n",
                m.idleBytesPerConnection, m.peakBytesPerConnection);
    std::printf("  sizeof(TcpSocketChannel) %zu bytes\n", sizeof(TcpSocketChannel));
    // The exit status depends on the data checks only; slow figures do not fail the run.
    return d.ok && p.ok && c.ok && m.ok ? 0 : 1;
}
