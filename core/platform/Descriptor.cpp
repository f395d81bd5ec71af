#include "core/platform/Descriptor.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace qk::core::platform {

void closeDescriptor(int fd) {
    if (fd >= 0) {
        ::close(fd);
    }
}

bool createPipe(int* readEnd, int* writeEnd) {
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *readEnd = -1;
        *writeEnd = -1;
        return false;
    }
    *readEnd = fds[0];
    *writeEnd = fds[1];
    return true;
}

int readSome(int fd, void* buffer, int n) {
    for (;;) {
        ssize_t got = ::read(fd, buffer, static_cast<size_t>(n));
        if (got >= 0) {
            return static_cast<int>(got);
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

bool writeAll(int fd, const void* data, int n) {
    const char* p = static_cast<const char*>(data);
    int left = n;
    while (left > 0) {
        ssize_t put = ::write(fd, p, static_cast<size_t>(left));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (put == 0) {
            return false;
        }
        p += put;
        left -= static_cast<int>(put);
    }
    return true;
}

int readAt(int fd, void* buffer, int n, long long offset) {
    char* p = static_cast<char*>(buffer);
    int total = 0;
    while (total < n) {
        ssize_t got = ::pread(fd, p + total, static_cast<size_t>(n - total), offset + total);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<int>(got);
    }
    return total;
}

bool writeAt(int fd, const void* data, int n, long long offset) {
    const char* p = static_cast<const char*>(data);
    int total = 0;
    while (total < n) {
        ssize_t put = ::pwrite(fd, p + total, static_cast<size_t>(n - total), offset + total);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (put == 0) {
            return false;
        }
        total += static_cast<int>(put);
    }
    return true;
}

int pollReadable(int fd) {
    struct pollfd entry = {};
    entry.fd = fd;
    entry.events = POLLIN;
    for (;;) {
        int ready = ::poll(&entry, 1, 0);
        if (ready > 0) {
            // POLLHUP and POLLERR count as readable: the next read reports the
            // end or the error instead of the caller polling for ever.
            return 1;
        }
        if (ready == 0) {
            return 0;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

} // namespace qk::core::platform
