/*
 * Ends the process through _exit, bypassing the C runtime's own shutdown.
 */
#include "core/platform/ProcessExit.h"

#include <unistd.h>

namespace qk::core::platform {

void exitAtOnce(int code) {
    ::_exit(code);
}

} // namespace qk::core::platform
