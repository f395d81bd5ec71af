#include "core/Long.h"

#include <charconv>
#include <cstdint>

#include "core/Hex.h"
#include "core/String.h"

namespace qk::core {

namespace {

String asciiText(const char* first, const char* last) {
    String text;
    text.setLength(static_cast<int>(last - first));
    char16_t* out = text.data();
    for (const char* p = first; p != last; ++p) {
        *out++ = static_cast<char16_t>(static_cast<unsigned char>(*p));
    }
    return text;
}

} // namespace

Long::Long(const String& text) : value(parse(text)) {}

String Long::toString() const {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return asciiText(buffer, result.ptr);
}

String Long::toHexString() const {
    char buffer[24];
    char* p = buffer;
    auto magnitude = static_cast<std::uint64_t>(value);
    if (value < 0) {
        *p++ = '-';
        // Unsigned negation: the most negative value keeps its bit pattern.
        magnitude = 0 - magnitude;
    }
    auto result = std::to_chars(p, buffer + sizeof(buffer), magnitude, 16);
    return asciiText(buffer, result.ptr);
}

long long Long::parse(const String& text) {
    // The terminator stops every loop below, as it stops wcstoll.
    const char16_t* p = text.data();
    while (*p == 32 || (*p >= 9 && *p <= 13)) {
        ++p;
    }
    bool negative = false;
    if (*p == u'+' || *p == u'-') {
        negative = *p == u'-';
        ++p;
    }
    // The magnitude may reach 2^63 for the most negative value.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t magnitude = 0;
    bool clamped = false;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        auto digit = static_cast<std::uint64_t>(*p - u'0');
        if (clamped || magnitude > (limit - digit) / 10) {
            clamped = true;
            continue;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (clamped) {
        return negative ? minValue() : maxValue();
    }
    return negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
}

long long Long::parseHex(const String& text) {
    int n = text.length();
    const char16_t* units = text.data();
    std::uint64_t place = 1;
    if (n > 0 && units[0] == u'-') {
        place = ~std::uint64_t{0};
    }
    std::uint64_t sum = 0;
    // The first unit is never read as a digit after a '-', and reading stops
    // after it in any case.
    for (int i = n - 1; i >= 0; --i) {
        int digit = Hex::digitValue(units[i]);
        if (digit < 0) {
            break;
        }
        sum += static_cast<std::uint64_t>(digit) * place;
        place *= 16;
    }
    return static_cast<long long>(sum);
}

} // namespace qk::core
