/*
 * Two stateless queries of the system, uname and sysconf, made afresh on each call.
 */
#include "core/platform/Machine.h"

#include <sys/utsname.h>
#include <unistd.h>

namespace qk::core::platform {

std::string machineName() {
    struct utsname name {};
    if (::uname(&name) != 0) {
        return std::string();
    }
    return std::string(name.machine);
}

long long physicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    // Widened before multiplying: with a 32-bit long, 1048576 pages of 4096 bytes (4294967296)
    // would overflow.
    return static_cast<long long>(pages) * pageSize;
}

} // namespace qk::core::platform
