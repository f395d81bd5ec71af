#include "core/platform/Clock.h"

#include <time.h>

namespace qk::core::platform {

long long monotonicMillis() {
    struct timespec ts;
    if (::clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
        return 0;
    }
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace qk::core::platform
