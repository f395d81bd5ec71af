#include "core/platform/Descriptor.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace qk::core::platform {

namespace {

// Hands the bytes not yet taken to put (bytes, count, bytes done so far) until
// all n are taken; EINTR retries, any other failure or a zero count gives false.
template <typename Put> bool _writeEvery(const void* data, int n, Put put) {
    const char* p = static_cast<const char*>(data);
    int done = 0;
    while (done < n) {
        ssize_t taken = put(p + done, n - done, done);
        if (taken < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (taken == 0) {
            return false;
        }
        done += static_cast<int>(taken);
    }
    return true;
}

} // namespace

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
    return _writeEvery(
        data, n, [fd](const char* p, int left, int) { return ::write(fd, p, static_cast<size_t>(left)); });
}

bool flushToDisk(int fd) {
    for (;;) {
        if (::fsync(fd) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

bool setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ((flags & O_NONBLOCK) != 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0);
}

int writeSome(int fd, const void* data, int n) {
    for (;;) {
        const ssize_t taken = ::write(fd, data, static_cast<size_t>(n));
        if (taken >= 0) {
            return static_cast<int>(taken);
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return 0;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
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
    return _writeEvery(data, n, [fd, offset](const char* p, int left, int done) {
        return ::pwrite(fd, p, static_cast<size_t>(left), offset + done);
    });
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
