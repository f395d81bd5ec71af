#include "webtask/util/UtilService.h"

#include <string>

#include "core/platform/Machine.h"

namespace webtask {

namespace {

// Machine names of the 64-bit kernels a 32-bit build may run on.
constexpr const char* MACHINES_64[] = {"x86_64", "aarch64", "arm64",  "ppc64",       "ppc64le",
                                       "s390x",  "riscv64", "mips64", "loongarch64", "sparc64"};

} // namespace

bool UtilService::is64BitSystem() {
    if (sizeof(void*) == 8) {
        // A 64-bit program runs only on a 64-bit system.
        return true;
    }
    const std::string name = qk::core::platform::machineName();
    for (const char* machine : MACHINES_64) {
        if (name == machine) {
            return true;
        }
    }
    return false;
}

} // namespace webtask
