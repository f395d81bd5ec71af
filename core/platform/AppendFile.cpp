/*
 * Adds one block to the end of a file, opening and closing it within the call and keeping no
 * state.
 */
#include "core/platform/AppendFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace qk::core::platform {

bool appendToFile(const std::string& path, const void* data, int length) {
    if (length < 0 || (data == nullptr && length > 0)) {
        return false;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return false;
    }
    ssize_t written;
    // EINTR means no byte was written, so the retry cannot write the block twice.
    do {
        written = ::write(fd, data, static_cast<size_t>(length));
    } while (written < 0 && errno == EINTR);
    ::close(fd);
    return written == length;
}

} // namespace qk::core::platform
