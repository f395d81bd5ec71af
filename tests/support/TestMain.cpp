// The main() of every test binary: the same process set-up as the program's
// own main, then GoogleTest.
#include <gtest/gtest.h>

#if __has_include("core/platform/ProcessInit.h")
#include "core/platform/ProcessInit.h"
#define QK_HAVE_PROCESS_INIT 1
#endif

#if defined(__SANITIZE_THREAD__)
// Qt is not built with ThreadSanitizer: what its own threads do to memory
// they share, through the allocator and memcpy, looks racy because the locks
// that order it are invisible. Calls from Qt's libraries are left out; every
// access of our own code is still checked. Built into each test binary, so a
// test run by hand in the ThreadSanitizer build folder gets it too.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n";
}
#endif

int main(int argc, char** argv) {
#ifdef QK_HAVE_PROCESS_INIT
    qk::core::platform::initProcess();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork a process that runs threads; "threadsafe" re-executes
    // the binary instead of forking so the child starts clean.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
