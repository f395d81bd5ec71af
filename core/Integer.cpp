#include "core/Integer.h"

#include <cstdint>

#include "core/Long.h"
#include "core/String.h"

namespace qk::core {

Integer::Integer(const String& text) : value(parse(text)) {}

String Integer::toString() const {
    return Long(value).toString();
}

String Integer::toHexString() const {
    // The magnitude of the most negative int fits in the wider type, and its
    // hexadecimal is the value's own bit pattern.
    return Long(value).toHexString();
}

int Integer::parse(const String& text) {
    long long v = Long::parse(text);
    return v > maxValue() ? maxValue() : (v < minValue() ? minValue() : static_cast<int>(v));
}

int Integer::parseHex(const String& text) {
    return static_cast<int>(static_cast<std::uint32_t>(Long::parseHex(text)));
}

bool Integer::parseDigits(const String& text, int* out) {
    constexpr int MAX_DIGITS = 9;
    if (text.isEmpty() || text.length() > MAX_DIGITS) {
        return false;
    }
    int value = 0;
    for (int i = 0; i < text.length(); ++i) {
        const char16_t unit = text[i];
        if (unit < u'0' || unit > u'9') {
            return false;
        }
        value = value * 10 + (unit - u'0');
    }
    *out = value;
    return true;
}

} // namespace qk::core
