#include "core/Byte.h"

#include <cstdint>

#include "core/Integer.h"
#include "core/Long.h"
#include "core/String.h"

namespace qk::core {

Byte::Byte(const String& text) : value(parse(text)) {}

String Byte::toString() const {
    return Long(value).toString();
}

String Byte::toHexString() const {
    // The magnitude of -128 fits in the wider type, and its hexadecimal is
    // the value's own bit pattern.
    return Long(value).toHexString();
}

signed char Byte::parse(const String& text) {
    return static_cast<signed char>(static_cast<std::uint8_t>(Integer::parse(text)));
}

signed char Byte::parseHex(const String& text) {
    return static_cast<signed char>(static_cast<std::uint8_t>(Long::parseHex(text)));
}

} // namespace qk::core
