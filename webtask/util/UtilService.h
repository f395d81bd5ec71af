#pragma once

namespace webtask {

// Questions about the machine that choose between downloads and defaults.
// Any thread may call.
class UtilService {
public:
    // Whether the operating system is a 64-bit one (whatever this program was
    // built as): picks the 64-bit Java runtime and the larger first heap size.
    static bool is64BitSystem();
};

} // namespace webtask
