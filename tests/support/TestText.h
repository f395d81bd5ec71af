#pragma once

// Conversions between the tests' standard strings and the library's text and
// bytes, shared by the tests of every library. Tests compare standard strings
// so that a failed check prints readable values.
//
// Each name says what it gives: toCoreString and toCoreBinary build the
// library's values, toUtf8, toUnits and toBytes give standard strings back.

#include <cstddef>
#include <string>
#include <vector>

#include "core/Array.h"
#include "core/Binary.h"
#include "core/String.h"

namespace qk::test {

// UTF-8 bytes to library text.
inline core::String toCoreString(const std::string& utf8) {
    return core::Binary(utf8.data(), static_cast<int>(utf8.size())).toString();
}

// Raw bytes, unchanged, to a library byte string.
inline core::Binary toCoreBinary(const std::string& bytes) {
    return core::Binary(bytes.data(), static_cast<int>(bytes.size()));
}

// Library text to UTF-8 bytes.
inline std::string toUtf8(const core::String& text) {
    const core::Binary bytes = text.toBinary();
    return std::string(bytes.data(), static_cast<std::size_t>(bytes.length()));
}

// Library text unit for unit, so that a lone surrogate stays visible.
inline std::u16string toUnits(const core::String& text) {
    return std::u16string(text.data(), static_cast<std::size_t>(text.length()));
}

// A library byte string's bytes, unchanged.
inline std::string toBytes(const core::Binary& data) {
    return std::string(data.data(), static_cast<std::size_t>(data.length()));
}

inline std::vector<std::string> toUtf8List(const core::Array<core::String>& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i) {
        out.push_back(toUtf8(list[i]));
    }
    return out;
}

} // namespace qk::test
