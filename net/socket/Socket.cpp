/*
 * Turns the platform layer's results, a non-negative value or a negated errno, into true or false,
 * or a byte count with -1 for failure. Operations check that a descriptor is held before they make
 * the platform call. The calls that move bytes pass their result through one shared step, which
 * also notes whether a failure meant only "not now". The descriptor, the blocking flag and that
 * note are the whole state and travel together on a move or swap.
 */
#include "net/socket/Socket.h"

#include <utility>

#include "core/Binary.h"
#include "net/socket/SocketPlatform.h"

namespace qk::net {

// The constexpr constructor fills this in at compile time, so static initialisers elsewhere can
// use it whatever order they run in.
constinit const Socket Socket::INVALID;

Socket::Socket(int type) : m_handle(-1), m_blocking(true), m_noProgress(false) {
    _create(type);
}

Socket::~Socket() {
    _close();
}

// The source must lose the handle, or its destructor would close the descriptor that now belongs
// here.
Socket::Socket(Socket&& other) noexcept
    : m_handle(other.m_handle), m_blocking(other.m_blocking), m_noProgress(other.m_noProgress) {
    other.m_handle = -1;
    other.m_blocking = true;
    other.m_noProgress = false;
}

// The descriptor held here before is not closed now: it passes to other and lives until other
// closes it.
Socket& Socket::operator=(Socket&& other) noexcept {
    swap(other);
    return *this;
}

void Socket::swap(Socket& other) noexcept {
    std::swap(m_handle, other.m_handle);
    std::swap(m_blocking, other.m_blocking);
    std::swap(m_noProgress, other.m_noProgress);
}

// Overwrites m_handle without closing it, so it may run only while no descriptor is held.
void Socket::_create(int type) {
    if (type != TCP && type != UDP) {
        return;
    }
    int fd = platform::createSocket(type == TCP ? platform::SocketKind::TCP : platform::SocketKind::UDP);
    // isValid() compares with -1 alone, so a negated errno such as -24 (EMFILE) would pass for a
    // descriptor if it were stored.
    m_handle = fd >= 0 ? fd : -1;
}

// Resetting the handle keeps a second call from closing the same number, which the kernel may have
// given to a new descriptor by then.
void Socket::_close() {
    if (isValid()) {
        platform::closeSocket(m_handle);
        m_handle = -1;
    }
}

// For example, -EAGAIN gives -1 and sets the note, -ECONNRESET gives -1 and clears it, and 0 is a
// success that clears it.
int Socket::_count(int result) {
    if (result >= 0) {
        m_noProgress = false;
        return result;
    }
    m_noProgress = platform::isNoProgress(-result);
    return -1;
}

bool Socket::connect(const SocketAddress& remote) {
    if (!isValid() || platform::setNonBlocking(m_handle, !m_blocking) < 0) {
        return false;
    }
    int r = platform::connect(m_handle, remote.ip.value, remote.port);
    // A blocking socket can get EINPROGRESS too, when its send time-out ends the wait; that counts
    // as a failure.
    return r == 0 || (!m_blocking && platform::isUnderWay(-r));
}

bool Socket::bind(const SocketAddress& local) {
    return isValid() && platform::bind(m_handle, local.ip.value, local.port) == 0;
}

bool Socket::listen() {
    return isValid() && platform::listen(m_handle, BACKLOG) == 0;
}

bool Socket::accept(Socket* out) {
    // An out that already held a descriptor would lose it unclosed in the assignment below.
    if (!isValid() || out == nullptr || out->isValid()) {
        return false;
    }
    int fd = platform::accept(m_handle, !m_blocking);
    if (fd < 0) {
        return false;
    }
    out->m_handle = fd;
    out->m_blocking = m_blocking;
    return true;
}

int Socket::shutdown(int how) {
    if (!isValid()) {
        return -1;
    }
    platform::Direction direction = how == 0   ? platform::Direction::SEND
                                    : how == 1 ? platform::Direction::RECEIVE
                                               : platform::Direction::BOTH;
    return platform::shutdown(m_handle, direction) == 0 ? 0 : -1;
}

bool Socket::setLinger(bool on, int seconds) {
    return isValid() && platform::setLinger(m_handle, on, seconds) == 0;
}

bool Socket::setBlocking(bool blocking) {
    if (!isValid() || platform::setNonBlocking(m_handle, !blocking) < 0) {
        return false;
    }
    // connect() and accept() derive the descriptor mode from this flag, so it must not run ahead
    // of the kernel.
    m_blocking = blocking;
    return true;
}

bool Socket::hasError() {
    int error = 0;
    return !isValid() || platform::pendingError(m_handle, &error) < 0 || error != 0;
}

namespace {

// pos and len describe a range inside length bytes.
bool _inRange(int length, int pos, int len) {
    // Comparing len with what is left avoids pos + len, which could overflow. With length 10 and
    // pos 4, a len of 6 passes and 7 fails; pos 10 with len 0 is a valid empty range.
    return pos >= 0 && len >= 0 && pos <= length && len <= length - pos;
}

} // namespace

// On a stream socket the count may be less than len; the caller goes on from pos plus the result.
int Socket::send(const core::Binary& data, int pos, int len) {
    if (!isValid() || !_inRange(data.length(), pos, len)) {
        return -1;
    }
    return _count(platform::send(m_handle, data.data() + pos, len));
}

// With more pieces than the platform limit, only the first ones are offered, so the count can end
// before the last piece.
int Socket::sendGather(const platform::SendPiece* pieces, int count) {
    if (!isValid() || pieces == nullptr || count <= 0) {
        return -1;
    }
    return _count(platform::sendGather(m_handle, pieces, count));
}

// The buffer is not grown. A len of 0 on a stream gives 0 as well, which cannot be told from a
// closed peer.
int Socket::recv(core::Binary* buffer, int pos, int len) {
    if (!isValid() || buffer == nullptr || !_inRange(buffer->length(), pos, len)) {
        return -1;
    }
    return _count(platform::recv(m_handle, buffer->data() + pos, len));
}

int Socket::sendTo(const core::Binary& data, int pos, int len, const SocketAddress& to) {
    if (!isValid() || !_inRange(data.length(), pos, len)) {
        return -1;
    }
    return _count(platform::sendTo(m_handle, data.data() + pos, len, to.ip.value, to.port));
}

// One call takes one datagram: what does not fit into len is lost, and a len of 0 still consumes
// it.
int Socket::recvFrom(core::Binary* buffer, int pos, int len, SocketAddress* from) {
    if (!isValid() || buffer == nullptr || !_inRange(buffer->length(), pos, len)) {
        return -1;
    }
    uint32_t ip = 0;
    uint16_t port = 0;
    // An empty buffer has no writable byte behind data(); a dummy byte keeps
    // the platform call away from the shared empty storage.
    char none = 0;
    void* into = len > 0 ? static_cast<void*>(buffer->data() + pos) : static_cast<void*>(&none);
    int r = _count(platform::recvFrom(m_handle, into, len, &ip, &port));
    if (r >= 0 && from != nullptr) {
        *from = SocketAddress(IpAddress(ip), port);
    }
    return r;
}

SocketAddress Socket::localAddress() const {
    uint32_t ip = 0;
    uint16_t port = 0;
    if (!isValid() || platform::localAddress(m_handle, &ip, &port) < 0) {
        return SocketAddress::ANY;
    }
    return SocketAddress(IpAddress(ip), port);
}

// A socket that is not connected has no peer, so it answers ANY as well.
SocketAddress Socket::remoteAddress() const {
    uint32_t ip = 0;
    uint16_t port = 0;
    if (!isValid() || platform::remoteAddress(m_handle, &ip, &port) < 0) {
        return SocketAddress::ANY;
    }
    return SocketAddress(IpAddress(ip), port);
}

// Zero or a negative ms removes the limit. A receive that runs into the limit fails with EAGAIN,
// so lastFailureTransient() is true after it.
bool Socket::setRecvTimeout(int ms) {
    return isValid() && platform::setTimeout(m_handle, true, ms) == 0;
}

bool Socket::setSendTimeout(int ms) {
    return isValid() && platform::setTimeout(m_handle, false, ms) == 0;
}

bool Socket::setReuseAddress(bool on) {
    return isValid() && platform::setReuseAddress(m_handle, on) == 0;
}

bool Socket::setRecvBufferSize(int bytes) {
    return isValid() && platform::setBufferSize(m_handle, true, bytes) == 0;
}

bool Socket::setSendBufferSize(int bytes) {
    return isValid() && platform::setBufferSize(m_handle, false, bytes) == 0;
}

bool Socket::setNoDelay(bool on) {
    return isValid() && platform::setNoDelay(m_handle, on) == 0;
}

bool Socket::wait(bool read, bool write, bool except, int ms) const {
    if (!isValid()) {
        return false;
    }
    // Event bits as the selector's handlers use them.
    int mask = (read ? 1 : 0) | (write ? 2 : 0) | (except ? 4 : 0);
    // The result is a mask of asked conditions, so 0 covers a time-out and an interrupted wait,
    // and a negative value is a failure.
    return platform::waitOne(m_handle, mask, ms) > 0;
}

} // namespace qk::net
