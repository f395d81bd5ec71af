#pragma once

// Stand-in peers for the network tests, on plain POSIX calls and independent
// of the library's socket layer, so a fault there cannot cancel itself out.
// Loopback (127.0.0.1) only; ports are the system's choice.

#include <cerrno>
#include <cstdint>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qk::test {

constexpr uint32_t LOOPBACK = 0x7F000001u;

inline sockaddr_in loopback(uint16_t port) {
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

inline uint16_t portOf(int fd) {
    sockaddr_in a = {};
    socklen_t n = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

// An owned descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept : m_fd(o.m_fd) { o.m_fd = -1; }
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            m_fd = o.m_fd;
            o.m_fd = -1;
        }
        return *this;
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = -1;
    }

private:
    int m_fd;
};

// A connected pair of local stream sockets (not network sockets), for
// readiness tests.
struct LocalStreamPair {
    LocalStreamPair() {
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        a = Fd(fds[0]);
        b = Fd(fds[1]);
    }
    void makeReadable() { (void)!::write(b.get(), "x", 1); }
    Fd a, b;
};

// A TCP listener on 127.0.0.1, any port; or on the port of a portHolder.
inline Fd rawListener(int backlog = 16, uint16_t heldPort = 0) {
    Fd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    if (heldPort != 0) {
        setsockopt(fd.get(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on));
    }
    sockaddr_in a = loopback(heldPort);
    if (bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(fd.get(), backlog) != 0) {
        fd.reset();
    }
    return fd;
}

// A socket that holds a port on 127.0.0.1 bound, never listening, for a
// rawListener on it: once that listener closes, connects to the port are
// refused, and no socket of another test (nor a connect that the system would
// give the port as its source, reaching itself) takes the port up meanwhile.
inline Fd portHolder() {
    Fd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    setsockopt(fd.get(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on));
    sockaddr_in a = loopback(0);
    if (bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        fd.reset();
    }
    return fd;
}

// A port on 127.0.0.1 where every connect is refused: bound, never listened,
// and held so for the rest of the process (not shared, unlike a portHolder's).
// A port let go could be taken up by a listener of another test running beside
// this one, or by a connect of our own to it that the system gives the same
// port as its source (a connection to itself); either would turn a refused
// connect into an answered one.
inline int refusedPort() {
    static const Fd holder = [] {
        Fd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in a = loopback(0);
        bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof(a));
        return fd;
    }();
    return portOf(holder.get());
}

// Blocking connect to 127.0.0.1:port.
inline Fd rawConnect(uint16_t port) {
    Fd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a = loopback(port);
    if (connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        fd.reset();
    }
    return fd;
}

// Waits up to ms for a pending connection.
inline Fd rawAccept(int listener, int ms = 2000) {
    pollfd p = {listener, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) {
        return Fd();
    }
    return Fd(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
}

inline Fd rawUdp() {
    Fd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in a = loopback(0);
    if (bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        fd.reset();
    }
    return fd;
}

inline bool rawSendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

inline bool readable(int fd, int ms) {
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

// What arrives within ms (up to max bytes); stops early at end of stream.
// *result (when given) receives the last recv result (0: end, -1: error with
// *error set).
inline std::string rawRead(int fd, size_t max, int ms, int* result = nullptr, int* error = nullptr) {
    std::string out;
    char buf[65536];
    int last = 1;
    while (out.size() < max && readable(fd, ms)) {
        size_t want = max - out.size() < sizeof(buf) ? max - out.size() : sizeof(buf);
        ssize_t n = ::recv(fd, buf, want, 0);
        if (n <= 0) {
            last = static_cast<int>(n);
            if (n < 0 && error != nullptr) {
                *error = errno;
            }
            break;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    if (result != nullptr) {
        *result = last;
    }
    return out;
}

} // namespace qk::test
