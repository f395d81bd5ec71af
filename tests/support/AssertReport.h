#pragma once

#include <cstdio>

#include "core/Assert.h"
#include "core/Binary.h"
#include "core/String.h"

namespace qk::test {

// For the child of a death test: an assertion prints "assertion: <report>" on
// stderr, where the death test reads it, instead of appending to the log file
// beside the test binary.
inline void reportAssertionsOnStderr() {
    core::Assert::setHandler(
        [](const core::String& report, const core::String&, int) {
            std::fprintf(stderr, "assertion: %s\n", report.toBinary().data());
            std::fflush(stderr);
        },
        nullptr);
}

// Whether this build checks the owning thread of selector-driven objects
// (debug builds only).
constexpr bool THREAD_CHECKS =
#ifdef NDEBUG
    false;
#else
    true;
#endif

} // namespace qk::test
