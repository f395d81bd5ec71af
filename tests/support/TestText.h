#pragma once

// Conversions between the tests' std::string (UTF-8 or raw bytes) and the
// library's text and bytes, for the tests of every library above the base one.

#include <string>

#include "core/Binary.h"
#include "core/String.h"

namespace qk::test {

inline core::String text(const std::string& utf8) {
    return core::Binary(utf8.data(), static_cast<int>(utf8.size())).toString();
}

inline std::string utf8(const core::String& text) {
    const core::Binary bytes = text.toBinary();
    return std::string(bytes.data(), static_cast<size_t>(bytes.length()));
}

inline std::string bytes(const core::Binary& data) {
    return std::string(data.data(), static_cast<size_t>(data.length()));
}

inline core::Binary binary(const std::string& bytes) {
    return core::Binary(bytes.data(), static_cast<int>(bytes.size()));
}

} // namespace qk::test
