/*
 * Fills a buffer from getrandom, returning 0 or a negative errno.
 */
#include "core/platform/SystemRandom.h"

#include <cerrno>

#include <sys/random.h>

namespace qk::core::platform {

int fillSystemRandom(void* buffer, size_t size) {
    auto* p = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::getrandom(p + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -errno;
        }
        // getrandom may deliver fewer bytes than asked for, so the next round continues behind
        // those already written.
        done += static_cast<size_t>(n);
    }
    return 0;
}

} // namespace qk::core::platform
