#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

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

// The whole body of a wrong-thread death test: in a debug build the body,
// run in a death-test child, must end the process with the report of the
// thread check that matches checkPattern; a release build skips the test.
inline void expectThreadAssertion(const std::function<void()>& body, const std::string& checkPattern) {
    if (!THREAD_CHECKS) {
        GTEST_SKIP() << "owning threads are checked in debug builds only";
    }
    EXPECT_EXIT(
        {
            reportAssertionsOnStderr();
            body();
        },
        ::testing::ExitedWithCode(255), "assertion: called off its owning thread: " + checkPattern);
}

} // namespace qk::test
