/*
 * Passes text and raw bytes through Binary with explicit lengths, so zero bytes inside a string
 * count as data.
 */
#pragma once

// Conversions between the tests' std::string (UTF-8) and the library's text.

#include <string>

#include "core/Binary.h"
#include "core/String.h"

namespace qk::test {

inline qk::core::String text(const std::string& utf8) {
    return qk::core::Binary(utf8.data(), static_cast<int>(utf8.size())).toString();
}

inline std::string utf8(const qk::core::String& s) {
    qk::core::Binary bytes = s.toBinary();
    return std::string(bytes.data(), static_cast<size_t>(bytes.length()));
}

// Takes the bytes as they are, with no text conversion, unlike utf8().
inline std::string bytes(const qk::core::Binary& b) {
    return std::string(b.data(), static_cast<size_t>(b.length()));
}

inline qk::core::Binary binary(const std::string& s) {
    return qk::core::Binary(s.data(), static_cast<int>(s.size()));
}

} // namespace qk::test
