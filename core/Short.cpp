#include "core/Short.h"

#include <cstdint>

#include "core/Integer.h"
#include "core/Long.h"
#include "core/String.h"

namespace qk::core {

Short::Short(const String& text) : value(parse(text)) {}

String Short::toString() const {
    return Long(value).toString();
}

String Short::toHexString() const {
    // The magnitude of -32768 fits in the wider type, and its hexadecimal is
    // the value's own bit pattern.
    return Long(value).toHexString();
}

short Short::parse(const String& text) {
    return static_cast<short>(static_cast<std::uint16_t>(Integer::parse(text)));
}

short Short::parseHex(const String& text) {
    return static_cast<short>(static_cast<std::uint16_t>(Long::parseHex(text)));
}

} // namespace qk::core
