#pragma once

// Conversions for the file, path and process tests: they compare texts as
// UTF-8 std::strings so that a failure prints readable values.

#include <string>
#include <vector>

#include "core/Array.h"
#include "core/Binary.h"
#include "core/String.h"

namespace qk::test {

inline std::string utf8(const qk::core::String& text) {
    qk::core::Binary bytes = text.toBinary();
    return std::string(bytes.data(), static_cast<std::size_t>(bytes.length()));
}

inline qk::core::String text(const std::string& utf8Text) {
    return qk::core::Binary(utf8Text.data(), static_cast<int>(utf8Text.size())).toString();
}

inline qk::core::Binary bytes(const std::string& raw) {
    return qk::core::Binary(raw.data(), static_cast<int>(raw.size()));
}

inline std::string raw(const qk::core::Binary& data) {
    return std::string(data.data(), static_cast<std::size_t>(data.length()));
}

inline std::vector<std::string> utf8List(const qk::core::Array<qk::core::String>& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i) {
        out.push_back(utf8(list[i]));
    }
    return out;
}

} // namespace qk::test
