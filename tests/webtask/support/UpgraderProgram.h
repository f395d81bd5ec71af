#pragma once

// The built Upgrader program for the tests that run it, or null where it is
// not built (QK_UI=OFF): tests/CMakeLists.txt names it to the test binaries
// that may start it.

namespace qk::test {

inline const char* upgraderProgram() {
#ifdef QK_UPGRADER_PROGRAM
    return QK_UPGRADER_PROGRAM;
#else
    return nullptr;
#endif
}

} // namespace qk::test
