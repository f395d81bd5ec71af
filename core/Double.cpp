#include "core/Double.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include <locale.h>

#include "core/String.h"

namespace qk::core {

namespace {

// The formatted texts are cut where a 2048-unit buffer would cut them.
constexpr int MAX_TEXT = 2047;

String asciiText(const char* first, const char* last) {
    if (last - first > MAX_TEXT) {
        last = first + MAX_TEXT;
    }
    String text;
    text.setLength(static_cast<int>(last - first));
    char16_t* out = text.data();
    for (const char* p = first; p != last; ++p) {
        *out++ = static_cast<char16_t>(static_cast<unsigned char>(*p));
    }
    return text;
}

// The "C" locale for strtod_l, made once; never freed (it lives as long as
// the process).
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

} // namespace

Double::Double(const String& text) : value(parse(text)) {}

String Double::toString() const {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 15);
    return asciiText(buffer, result.ptr);
}

String Double::toString(int precision) const {
    if (precision < 0) {
        precision = 6;
    }
    // Digits past the cut are never shown, and a binary64 value has no
    // non-zero decimal digit that far out, so capping changes no shown digit.
    if (precision > MAX_TEXT) {
        precision = MAX_TEXT;
    }
    // Sign, 309 integer digits, point, the fraction.
    char buffer[1 + 309 + 1 + MAX_TEXT + 8];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, precision);
    return asciiText(buffer, result.ptr);
}

double Double::parse(const String& text) {
    // strtod_l reads bytes: the ASCII units up to the first other one are all
    // that a number can be made of.
    std::string ascii;
    for (const char16_t* p = text.data(); *p != 0 && *p < 128; ++p) {
        ascii.push_back(static_cast<char>(*p));
    }
    locale_t locale = cLocale();
    if (locale == static_cast<locale_t>(nullptr)) {
        return 0.0;
    }
    return strtod_l(ascii.c_str(), nullptr, locale);
}

bool Double::approxEqual(double a, double b) {
    return std::fabs(a - b) < epsilon();
}

} // namespace qk::core
