/*
 * Keeps epoll registrations in step with the masks a caller wants and translates between those
 * masks and epoll's event bits. The caller remembers each descriptor's current mask and passes it
 * to change(), whose count of registrations sizes the array that wait() fills. readyFd() and
 * readyMask() read that array unchecked, so an index must be below the last wait() result and
 * holds only until the next wait().
 */
#include "net/socket/EpollSet.h"

#include <cerrno>

#include <sys/epoll.h>
#include <unistd.h>

#include "net/socket/SocketPlatform.h"

namespace qk::net::platform {

namespace {

constexpr int READ = MASK_READ;
constexpr int WRITE = MASK_WRITE;
constexpr int EXCEPT = MASK_EXCEPT;

uint32_t _epollEvents(int mask) {
    return ((mask & READ) != 0 ? EPOLLIN : 0u) | ((mask & WRITE) != 0 ? EPOLLOUT : 0u) |
           ((mask & EXCEPT) != 0 ? EPOLLPRI : 0u);
}

int _control(int epoll, int op, int fd, int mask) {
    epoll_event event = {};
    event.events = _epollEvents(mask);
    event.data.fd = fd;
    return epoll_ctl(epoll, op, fd, &event) == 0 ? 0 : -errno;
}

} // namespace

EpollSet::EpollSet() : m_fd(epoll_create1(EPOLL_CLOEXEC)), m_registered(0) {}

EpollSet::~EpollSet() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

int EpollSet::change(int fd, int current, int wanted) {
    if (m_fd < 0) {
        return -EBADF;
    }
    if (current == wanted) {
        return 0;
    }
    if (wanted == 0) {
        int r = _control(m_fd, EPOLL_CTL_DEL, fd, 0);
        --m_registered;
        // Closing a descriptor takes it out of the set by itself.
        return r == -ENOENT || r == -EBADF ? 0 : r;
    }
    int r = _control(m_fd, current == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, wanted);
    // The caller's current mask can be stale: a descriptor closed and reopened under the same
    // number has left the set, so MOD fails with ENOENT and ADD takes over.
    if (r == -EEXIST) {
        r = _control(m_fd, EPOLL_CTL_MOD, fd, wanted);
    } else if (r == -ENOENT) {
        r = _control(m_fd, EPOLL_CTL_ADD, fd, wanted);
    }
    // Counts only a move from no mask; an ADD that replaces a failed MOD renews an entry already
    // counted.
    if (r == 0 && current == 0) {
        ++m_registered;
    }
    return r;
}

int EpollSet::wait(int ms) {
    if (m_fd < 0) {
        return -EBADF;
    }
    // Room for every registration, so one wait reports all that is ready.
    size_t room = m_registered > 0 ? static_cast<size_t>(m_registered) : 1;
    // epoll_wait rejects a maxevents of zero, hence at least one slot.
    if (m_ready.size() < room) {
        m_ready.resize(room);
    }
    int r = epoll_wait(m_fd, m_ready.data(), static_cast<int>(m_ready.size()), ms < 0 ? -1 : ms);
    if (r < 0) {
        return errno == EINTR ? 0 : -errno;
    }
    return r;
}

int EpollSet::readyFd(int index) const {
    return m_ready[static_cast<size_t>(index)].data.fd;
}

int EpollSet::readyMask(int index) const {
    uint32_t r = m_ready[static_cast<size_t>(index)].events;
    int mask = 0;
    if ((r & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0) {
        mask |= READ;
    }
    if ((r & (EPOLLOUT | EPOLLHUP | EPOLLERR)) != 0) {
        mask |= WRITE;
    }
    if ((r & EPOLLPRI) != 0) {
        mask |= EXCEPT;
    }
    return mask;
}

} // namespace qk::net::platform
