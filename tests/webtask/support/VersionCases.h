#pragma once

// Versions set against the program's own (webtask::Version::current()), so a
// test of the version checks holds whatever version the build carries.

#include <string>

#include "tests/support/TestText.h"
#include "webtask/util/Version.h"

namespace qk::test {

// The program's version, UTF-8.
inline std::string currentVersion() {
    return toUtf8(webtask::Version::current());
}

// The program's version with its last field changed by delta, the fields
// read as decimal numbers: "0.2.2" and 8 give "0.2.10".
inline std::string withLastField(int delta) {
    const std::string current = currentVersion();
    const size_t dot = current.rfind('.');
    const size_t start = dot == std::string::npos ? 0 : dot + 1;
    return current.substr(0, start) + std::to_string(std::stoi(current.substr(start)) + delta);
}

// A version above the program's: its last field 8 higher, which for "0.2.2"
// is "0.2.10", above it as numbers though below it as text.
inline std::string laterVersion() {
    return withLastField(8);
}

// The next major version: "1.0" for "0.2.2".
inline std::string nextMajorVersion() {
    return std::to_string(std::stoi(currentVersion()) + 1) + ".0";
}

} // namespace qk::test
