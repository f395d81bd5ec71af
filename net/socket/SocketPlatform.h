#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct pollfd;

// The one place where the socket code meets the operating system. Every call
// answers a non-negative result on success and the negated errno on failure,
// so errno is read here and nowhere else. Descriptors are created
// close-on-exec; sends never raise SIGPIPE. Addresses and ports are in host
// byte order. Any thread may call; nothing here keeps state.
namespace qk::net::platform {

// The handler event bits of the readiness masks below, the same values as
// the handler interface's; kept here so that this layer needs nothing from
// the layers above it.
constexpr int MASK_READ = 1;
constexpr int MASK_WRITE = 2;
constexpr int MASK_EXCEPT = 4;

enum class SocketKind { TCP, UDP };
// Which half of a connection shutdown() stops.
enum class Direction { SEND, RECEIVE, BOTH };

int createSocket(SocketKind kind);
int closeSocket(int fd);
int setNonBlocking(int fd, bool on);
int connect(int fd, uint32_t ip, uint16_t port);
int bind(int fd, uint32_t ip, uint16_t port);
int listen(int fd, int backlog);
// The accepted descriptor is close-on-exec, and non-blocking when asked.
int accept(int fd, bool nonBlocking);
int shutdown(int fd, Direction direction);
// Drops, without copying, what a TCP socket has received and nobody read, up
// to limit bytes; the number dropped. A close with such bytes waiting is a
// reset, which throws away what the kernel has yet to send.
int discardReceived(int fd, int limit);

int send(int fd, const void* data, int length);
// One piece of a gathered send.
struct SendPiece {
    const void* data;
    int length;
};
// The most pieces one gathered send takes; pieces beyond it are not sent.
constexpr int MAX_SEND_PIECES = 64;
// The pieces in order, as one write of their bytes back to back (a partial
// write may end inside any piece). Their total must fit in an int.
int sendGather(int fd, const SendPiece* pieces, int count);
int recv(int fd, void* buffer, int length);
int sendTo(int fd, const void* data, int length, uint32_t ip, uint16_t port);
// ip and port are written only on success.
int recvFrom(int fd, void* buffer, int length, uint32_t* ip, uint16_t* port);

int localAddress(int fd, uint32_t* ip, uint16_t* port);
int remoteAddress(int fd, uint32_t* ip, uint16_t* port);

int setLinger(int fd, bool on, int seconds);
int setTimeout(int fd, bool receive, int ms);
int setReuseAddress(int fd, bool on);
int setBufferSize(int fd, bool receive, int bytes);
int setNoDelay(int fd, bool on);
// The pending socket error (SO_ERROR, which reading clears) into *error.
int pendingError(int fd, int* error);

// EINPROGRESS: a non-blocking connect is under way.
bool isUnderWay(int error);
// EAGAIN, EWOULDBLOCK, EINTR: the call made no progress, the socket is fine.
bool isNoProgress(int error);

// Readiness of a set of descriptors through poll(). Interest and results are
// masks of the handler event bits (1 read, 2 write, 4 except); a result never
// holds a bit that was not asked for.
class PollSet {
public:
    PollSet();
    ~PollSet();
    PollSet(const PollSet&) = delete;
    PollSet& operator=(const PollSet&) = delete;

    void clear();
    int count() const;
    void add(int fd, int mask);
    // ms < 0 waits without limit. The number of ready entries, 0 on time-out
    // and on an interrupted wait, or the negated errno.
    int wait(int ms);
    int ready(int index) const;

private:
    std::vector<::pollfd> m_entries;
};

// Readiness of one descriptor, same masks as PollSet: the ready mask (0 on
// time-out or interruption) or the negated errno.
int waitOne(int fd, int mask, int ms);

// inet_aton rules: dotted, short, hexadecimal and octal forms.
bool parseAddress(const char* text, uint32_t* ip);
// Dotted decimal text of the address.
std::string formatAddress(uint32_t ip);
// The IPv4 addresses of a host name in the resolver's order; false when the
// lookup fails.
bool resolve(const char* host, std::vector<uint32_t>* out);
// Reverse lookup; false when the address has no name.
bool reverseLookup(uint32_t ip, std::string* name);
bool localHostName(std::string* name);

// Raises the soft limit of open descriptors towards cap (never above the hard
// limit, never lowering it); the soft limit in force afterwards.
long long raiseOpenFileLimit(long long cap);

} // namespace qk::net::platform
