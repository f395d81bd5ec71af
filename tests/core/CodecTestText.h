#pragma once

// Conversions for the text and byte codec tests: plain std::string bytes and
// std::u16string units, so that a failed comparison prints its values.

#include <string>

#include "core/Binary.h"
#include "core/String.h"

namespace qk::test::codec {

inline qk::core::Binary make(const std::string& s) {
    return qk::core::Binary(s.data(), static_cast<int>(s.size()));
}

inline std::string bytes(const qk::core::Binary& b) {
    return std::string(b.data(), static_cast<std::size_t>(b.length()));
}

inline std::u16string text(const qk::core::String& s) {
    return std::u16string(s.data(), static_cast<std::size_t>(s.length()));
}

} // namespace qk::test::codec
