#include "webtask/util/UtilService.h"

#include <cstring>

#include <sys/utsname.h>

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
    struct utsname name {};
    if (uname(&name) != 0) {
        return false;
    }
    for (const char* machine : MACHINES_64) {
        if (std::strcmp(name.machine, machine) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace webtask
