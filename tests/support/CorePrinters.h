#pragma once

// GoogleTest printers for the base library's text and byte values, so that a
// failed EXPECT_EQ shows readable text instead of raw object bytes. Include it
// in every test file that compares Strings or Binaries: the printers are found
// by argument-dependent lookup.

#include <cstdio>
#include <ostream>

#include "core/Binary.h"
#include "core/String.h"

namespace qk::core {

namespace printers_detail {

inline void putUtf8(std::ostream* os, char32_t c) {
    if (c < 0x80) {
        *os << static_cast<char>(c);
    } else if (c < 0x800) {
        *os << static_cast<char>(0xC0 | (c >> 6)) << static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *os << static_cast<char>(0xE0 | (c >> 12)) << static_cast<char>(0x80 | ((c >> 6) & 0x3F))
            << static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *os << static_cast<char>(0xF0 | (c >> 18)) << static_cast<char>(0x80 | ((c >> 12) & 0x3F))
            << static_cast<char>(0x80 | ((c >> 6) & 0x3F)) << static_cast<char>(0x80 | (c & 0x3F));
    }
}

inline void putEscape(std::ostream* os, const char* format, unsigned value) {
    char buffer[12];
    std::snprintf(buffer, sizeof(buffer), format, value);
    *os << buffer;
}

} // namespace printers_detail

// u"..." with the text as UTF-8; control units, lone surrogates and the
// quoting characters escaped, so embedded zeros and stray halves are visible.
inline void PrintTo(const String& text, std::ostream* os) {
    *os << "u\"";
    const char16_t* p = text.data();
    int n = text.length();
    for (int i = 0; i < n; ++i) {
        char16_t u = p[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            printers_detail::putUtf8(os, c);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            printers_detail::putEscape(os, "\\u%04X", u);
        } else if (u == u'"' || u == u'\\') {
            *os << '\\' << static_cast<char>(u);
        } else if (u == u'\n') {
            *os << "\\n";
        } else if (u == u'\r') {
            *os << "\\r";
        } else if (u == u'\t') {
            *os << "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            printers_detail::putEscape(os, "\\x%02X", u);
        } else {
            printers_detail::putUtf8(os, u);
        }
    }
    *os << "\" (" << n << " units)";
}

// Printable ASCII as is, every other byte as \xNN.
inline void PrintTo(const Binary& bytes, std::ostream* os) {
    *os << '"';
    const char* p = bytes.data();
    int n = bytes.length();
    for (int i = 0; i < n; ++i) {
        auto b = static_cast<unsigned char>(p[i]);
        if (b == '"' || b == '\\') {
            *os << '\\' << static_cast<char>(b);
        } else if (b >= 0x20 && b < 0x7F) {
            *os << static_cast<char>(b);
        } else {
            printers_detail::putEscape(os, "\\x%02X", b);
        }
    }
    *os << "\" (" << n << " bytes)";
}

} // namespace qk::core
