#pragma once

// The permission bits of a file or folder, for the tests of the instance lock
// and of the program entry that checks it from outside.

#include <sys/stat.h>

#include "core/String.h"
#include "tests/support/TestText.h"

namespace qk::test {

// The mode's permission bits (e.g. 0600), -1 when the path does not exist.
inline int modeOf(const qk::core::String& path) {
    struct stat info = {};
    return ::stat(toUtf8(path).c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

} // namespace qk::test
