// The main() of every test binary: the same process set-up as the program's
// own main, then GoogleTest.
#include <gtest/gtest.h>

#include "core/platform/ProcessInit.h"

int main(int argc, char** argv) {
    qk::core::platform::initProcess();
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork a process that runs threads; "threadsafe" re-executes
    // the binary instead of forking so the child starts clean.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
