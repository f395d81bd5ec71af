/*
 * Asks the kernel through uname for its hardware name, giving empty text on failure.
 */
#include "core/platform/Machine.h"

#include <sys/utsname.h>

namespace qk::core::platform {

std::string machineName() {
    struct utsname name {};
    if (::uname(&name) != 0) {
        return std::string();
    }
    return std::string(name.machine);
}

} // namespace qk::core::platform
