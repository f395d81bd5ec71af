#pragma once

#include <vector>

struct epoll_event;

namespace qk::net::platform {

// Readiness of many descriptors through epoll, level-triggered. Unlike a
// poll() set it keeps its registrations between waits, so a wait costs what
// is ready, not what is registered. Masks are the handler event bits (1
// read, 2 write, 4 except). Results follow the platform layer's rule: a
// non-negative value, or the negated errno. Not locked: used by the one
// thread that owns it.
class EpollSet {
public:
    // Creates the epoll descriptor (close-on-exec); isValid() tells whether
    // that worked.
    EpollSet();
    ~EpollSet();
    EpollSet(const EpollSet&) = delete;
    EpollSet& operator=(const EpollSet&) = delete;

    bool isValid() const { return m_fd >= 0; }

    // Moves the registration of fd from the mask it has (0: none) to the
    // wanted one (0: removed). A descriptor that is registered already is
    // changed, and removing one that is not is no error.
    int change(int fd, int current, int wanted);
    // ms < 0 waits without limit. The number of ready entries (0 on time-out
    // and on an interrupted wait), or the negated errno.
    int wait(int ms);
    int readyFd(int index) const;
    // What the descriptor is ready for; a hang-up or an error counts as both
    // readable and writable, and the caller keeps only the bits it asked for
    // (epoll reports those two whatever was asked).
    int readyMask(int index) const;

private:
    int m_fd;
    int m_registered;
    std::vector<::epoll_event> m_ready;
};

} // namespace qk::net::platform
