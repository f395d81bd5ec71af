/*
 * Wraps the Linux calls for sockets, polling, name lookup and the open-file limit behind plain
 * integers, with IPv4 addresses and ports in host byte order. System call failures come back as
 * the negated errno, while the lookups answer true or false and fill their output only on success.
 * Byte order is converted here, at the edge to the system structures. The functions keep no state
 * between calls; a PollSet holds its entries, and is used in the order clear(), add(), wait(),
 * ready().
 */
#include "net/socket/SocketPlatform.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace qk::net::platform {

namespace {

constexpr int READ = MASK_READ;
constexpr int WRITE = MASK_WRITE;
constexpr int EXCEPT = MASK_EXCEPT;

// A mask of 3 gives POLLIN | POLLOUT. A mask of 0 gives no events, yet poll() still wakes for
// hang-ups and errors, which it reports unasked.
short _pollEvents(int mask) {
    return static_cast<short>(((mask & READ) ? POLLIN : 0) | ((mask & WRITE) ? POLLOUT : 0) |
                              ((mask & EXCEPT) ? POLLPRI : 0));
}

// A hang-up or an error must wake a reader and a writer alike: the next call
// on the socket reports what happened. Only asked bits are reported.
int _readyMask(const pollfd& entry) {
    short r = entry.revents;
    int mask = 0;
    if (r & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
        mask |= READ;
    }
    if (r & (POLLOUT | POLLHUP | POLLERR | POLLNVAL)) {
        mask |= WRITE;
    }
    if (r & POLLPRI) {
        mask |= EXCEPT;
    }
    // A hang-up on an entry that asked only for writing sets READ and WRITE above, and this leaves
    // WRITE. An entry that asked only for EXCEPT gets 0 from the same hang-up.
    int asked = ((entry.events & POLLIN) ? READ : 0) | ((entry.events & POLLOUT) ? WRITE : 0) |
                ((entry.events & POLLPRI) ? EXCEPT : 0);
    return mask & asked;
}

// The system call is the argument, so it has finished when errno is read, and nothing runs in
// between that could change errno.
int _result(long r) {
    return r < 0 ? -errno : static_cast<int>(r);
}

sockaddr_in _address(uint32_t ip, uint16_t port) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(ip);
    address.sin_port = htons(port);
    return address;
}

// A null output is skipped, so a caller can ask for the address or the port alone.
void _split(const sockaddr_in& address, uint32_t* ip, uint16_t* port) {
    if (ip != nullptr) {
        *ip = ntohl(address.sin_addr.s_addr);
    }
    if (port != nullptr) {
        *port = ntohs(address.sin_port);
    }
}

int _setInt(int fd, int level, int name, int value) {
    return _result(setsockopt(fd, level, name, &value, sizeof(value)));
}

using NameCall = int (*)(int, sockaddr*, socklen_t*);

// getsockname and getpeername share one signature, so the caller passes the one it wants.
int _name(NameCall call, int fd, uint32_t* ip, uint16_t* port) {
    sockaddr_in address = {};
    socklen_t length = sizeof(address);
    if (call(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return -errno;
    }
    // Another family lays out its address differently, so it must be refused before _split() reads
    // the IPv4 fields.
    if (address.sin_family != AF_INET) {
        return -EAFNOSUPPORT;
    }
    _split(address, ip, port);
    return 0;
}

} // namespace

// Close-on-exec is set in the creating call itself; setting it afterwards would leave a gap in
// which another thread's fork and exec could inherit the descriptor.
int createSocket(SocketKind kind) {
    if (kind == SocketKind::TCP) {
        return _result(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
    }
    // An unconnected UDP socket on Linux never reports an earlier datagram's
    // ICMP refusal to later receives, so there is no reset report to turn off.
    return _result(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
}

int closeSocket(int fd) {
    // No retry on EINTR: Linux has released the descriptor either way.
    return _result(close(fd));
}

int setNonBlocking(int fd, bool on) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) {
        return -errno;
    }
    // F_SETFL replaces the whole set of status flags, so the others are carried over. If the mode
    // is right already, the second system call is saved, which helps connect(), since it applies
    // the mode on each call.
    int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return wanted == flags ? 0 : _result(fcntl(fd, F_SETFL, wanted));
}

int connect(int fd, uint32_t ip, uint16_t port) {
    sockaddr_in address = _address(ip, port);
    return _result(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)));
}

int bind(int fd, uint32_t ip, uint16_t port) {
    sockaddr_in address = _address(ip, port);
    return _result(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)));
}

int listen(int fd, int backlog) {
    return _result(::listen(fd, backlog));
}

int accept(int fd, bool nonBlocking) {
    // Linux accept does not pass O_NONBLOCK on, so the mode is asked for here.
    return _result(accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0)));
}

int shutdown(int fd, Direction direction) {
    int how = direction == Direction::SEND ? SHUT_WR : direction == Direction::RECEIVE ? SHUT_RD : SHUT_RDWR;
    return _result(::shutdown(fd, how));
}

// Drops up to limit received bytes without ever blocking, whatever the descriptor's mode. With a
// limit of 1000 and 600 bytes waiting, the first pass drops 600, the second asks for 400 and finds
// nothing, and the answer is 600. A closed peer and an error end the loop the same way, so the
// result does not tell them apart.
int discardReceived(int fd, int limit) {
    int dropped = 0;
    while (dropped < limit) {
        // MSG_TRUNC on a TCP socket discards instead of copying.
        ssize_t r = ::recv(fd, nullptr, static_cast<size_t>(limit - dropped), MSG_TRUNC | MSG_DONTWAIT);
        if (r <= 0) {
            break;
        }
        dropped += static_cast<int>(r);
    }
    return dropped;
}

// Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE, which ends the process
// by default; with it the call fails with EPIPE.
int send(int fd, const void* data, int length) {
    return _result(::send(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL));
}

int sendGather(int fd, const SendPiece* pieces, int count) {
    iovec vector[MAX_SEND_PIECES];
    // Keeps the loop inside the fixed array. count must not be negative, because n becomes an
    // unsigned length below; Socket::sendGather() refuses such counts.
    int n = count < MAX_SEND_PIECES ? count : MAX_SEND_PIECES;
    for (int i = 0; i < n; ++i) {
        // iovec serves reading calls too and so has no const pointer; sendmsg() only reads the
        // bytes.
        vector[i].iov_base = const_cast<void*>(pieces[i].data);
        vector[i].iov_len = static_cast<size_t>(pieces[i].length);
    }
    msghdr message = {};
    message.msg_iov = vector;
    message.msg_iovlen = static_cast<size_t>(n);
    return _result(::sendmsg(fd, &message, MSG_NOSIGNAL));
}

int recv(int fd, void* buffer, int length) {
    return _result(::recv(fd, buffer, static_cast<size_t>(length), 0));
}

int sendTo(int fd, const void* data, int length, uint32_t ip, uint16_t port) {
    sockaddr_in address = _address(ip, port);
    return _result(::sendto(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                            reinterpret_cast<const sockaddr*>(&address), sizeof(address)));
}

// On failure the outputs stay untouched. A TCP socket supplies no sender here, so the zeroed
// address then reads as ip 0 and port 0.
int recvFrom(int fd, void* buffer, int length, uint32_t* ip, uint16_t* port) {
    sockaddr_in address = {};
    socklen_t size = sizeof(address);
    ssize_t r =
        ::recvfrom(fd, buffer, static_cast<size_t>(length), 0, reinterpret_cast<sockaddr*>(&address), &size);
    if (r < 0) {
        return -errno;
    }
    _split(address, ip, port);
    return static_cast<int>(r);
}

int localAddress(int fd, uint32_t* ip, uint16_t* port) {
    return _name(getsockname, fd, ip, port);
}

int remoteAddress(int fd, uint32_t* ip, uint16_t* port) {
    return _name(getpeername, fd, ip, port);
}

int setLinger(int fd, bool on, int seconds) {
    linger value = {};
    value.l_onoff = on ? 1 : 0;
    value.l_linger = seconds;
    return _result(setsockopt(fd, SOL_SOCKET, SO_LINGER, &value, sizeof(value)));
}

// The microsecond part must stay below one million, hence the split: 2500 ms becomes 2 s and
// 500000 us. An all-zero value, used for ms <= 0, means no limit to the kernel.
int setTimeout(int fd, bool receive, int ms) {
    timeval value = {};
    if (ms > 0) {
        value.tv_sec = ms / 1000;
        value.tv_usec = (ms % 1000) * 1000;
    }
    return _result(setsockopt(fd, SOL_SOCKET, receive ? SO_RCVTIMEO : SO_SNDTIMEO, &value, sizeof(value)));
}

// For a TCP server this allows binding its port again while old connections on it are still in
// TIME_WAIT.
int setReuseAddress(int fd, bool on) {
    return _setInt(fd, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0);
}

// Linux treats bytes as a request: it caps the value at a system-wide limit and doubles it for its
// own bookkeeping.
int setBufferSize(int fd, bool receive, int bytes) {
    return _setInt(fd, SOL_SOCKET, receive ? SO_RCVBUF : SO_SNDBUF, bytes);
}

// On turns off Nagle's algorithm, so small writes go out without waiting for earlier data to be
// acknowledged. Fails on a UDP socket.
int setNoDelay(int fd, bool on) {
    return _setInt(fd, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0);
}

// The return value tells whether the query worked; *error holds the socket's own error as a
// positive errno, 0 for none. After a non-blocking connect has finished, this is what tells
// success from, say, ECONNREFUSED.
int pendingError(int fd, int* error) {
    int value = 0;
    socklen_t size = sizeof(value);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &value, &size) != 0) {
        return -errno;
    }
    *error = value;
    return 0;
}

// Takes a positive errno, so callers negate a platform result first.
bool isUnderWay(int error) {
    return error == EINPROGRESS;
}

// EINTR belongs here because the call was interrupted before it moved a byte, so it can simply be
// repeated.
bool isNoProgress(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

PollSet::PollSet() = default;
PollSet::~PollSet() = default;

void PollSet::clear() {
    m_entries.clear();
}

int PollSet::count() const {
    return static_cast<int>(m_entries.size());
}

// Entries keep the order of the calls: the first one added answers at ready(0). The selector
// relies on this to match entries with its handlers.
void PollSet::add(int fd, int mask) {
    pollfd entry = {};
    entry.fd = fd;
    entry.events = _pollEvents(mask);
    m_entries.push_back(entry);
}

// The count is poll()'s own, so an entry counted in it can still give 0 from ready() when only
// unasked conditions hold.
int PollSet::wait(int ms) {
    for (pollfd& entry : m_entries) {
        // A failing poll() need not write revents, and results of an earlier wait would then still
        // show in ready().
        entry.revents = 0;
    }
    int r = poll(m_entries.data(), static_cast<nfds_t>(m_entries.size()), ms < 0 ? -1 : ms);
    if (r < 0) {
        return errno == EINTR ? 0 : -errno;
    }
    return r;
}

// index must lie in 0 to count() - 1; it is not checked.
int PollSet::ready(int index) const {
    return _readyMask(m_entries[static_cast<size_t>(index)]);
}

// Unlike PollSet::wait() this answers the ready mask, not a number of entries.
int waitOne(int fd, int mask, int ms) {
    pollfd entry = {};
    entry.fd = fd;
    entry.events = _pollEvents(mask);
    int r = poll(&entry, 1, ms < 0 ? -1 : ms);
    if (r < 0) {
        return errno == EINTR ? 0 : -errno;
    }
    return r == 0 ? 0 : _readyMask(entry);
}

bool parseAddress(const char* text, uint32_t* ip) {
    in_addr address = {};
    if (inet_aton(text, &address) == 0) {
        return false;
    }
    *ip = ntohl(address.s_addr);
    return true;
}

std::string formatAddress(uint32_t ip) {
    in_addr address = {};
    address.s_addr = htonl(ip);
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address, text, sizeof(text)) == nullptr) {
        return std::string();
    }
    return std::string(text);
}

bool resolve(const char* host, std::vector<uint32_t>* out) {
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    // One answer per address (not one per socket type). No AI_ADDRCONFIG: with
    // it "localhost" fails on a machine whose only interface is loopback.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // getaddrinfo() reports its own error codes rather than errno values, so only failure as such
    // is passed on.
    if (getaddrinfo(host, nullptr, &hints, &list) != 0) {
        return false;
    }
    out->clear();
    for (addrinfo* item = list; item != nullptr; item = item->ai_next) {
        if (item->ai_family == AF_INET && item->ai_addrlen >= sizeof(sockaddr_in)) {
            const sockaddr_in* address = reinterpret_cast<const sockaddr_in*>(item->ai_addr);
            out->push_back(ntohl(address->sin_addr.s_addr));
        }
    }
    // The addresses were copied out above; the list belongs to the resolver library and has to be
    // given back through this call.
    freeaddrinfo(list);
    return true;
}

bool reverseLookup(uint32_t ip, std::string* name) {
    sockaddr_in address = _address(ip, 0);
    char host[NI_MAXHOST] = {};
    // NI_NAMEREQD makes an address without a name fail; otherwise its dotted text would come back
    // as if it were a name.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof(address), host, sizeof(host), nullptr,
                    0, NI_NAMEREQD) != 0) {
        return false;
    }
    *name = host;
    return true;
}

bool localHostName(std::string* name) {
    char buffer[256] = {};
    // gethostname() may leave a cut name without a closing zero, so the last byte of the zeroed
    // buffer is kept out of its reach.
    if (gethostname(buffer, sizeof(buffer) - 1) != 0) {
        return false;
    }
    *name = buffer;
    return true;
}

// Only the soft limit moves, and only upwards. With a cap of 65536, a soft limit of 1024 and a
// hard one of 4096, the soft limit becomes 4096; a soft limit of 100000 stays.
long long raiseOpenFileLimit(long long cap) {
    rlimit limit = {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return -errno;
    }
    rlim_t wanted = static_cast<rlim_t>(cap);
    if (limit.rlim_max != RLIM_INFINITY && wanted > limit.rlim_max) {
        wanted = limit.rlim_max;
    }
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        rlimit raised = limit;
        raised.rlim_cur = wanted;
        // limit takes the new value only on success, so the answer is the limit really in force.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    // RLIM_INFINITY has all bits set and would turn into -1 in the cast, which reads as a negated
    // errno.
    return limit.rlim_cur == RLIM_INFINITY ? LLONG_MAX : static_cast<long long>(limit.rlim_cur);
}

} // namespace qk::net::platform
