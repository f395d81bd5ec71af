// Feeds arbitrary text to JSON::decode. Whatever decodes must encode, and the
// encoded text must decode again and reach a fixed point after one more
// round (the first round may fold -0 into 0 and clamp huge integers).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/JSON.h"
#include "core/String.h"

using qk::core::Any;
using qk::core::JSON;
using qk::core::String;

namespace {

// An odd first byte reads the rest as little-endian units (so non-ASCII and
// surrogates reach the reader); otherwise each byte is one unit.
String toText(const uint8_t* data, size_t size) {
    std::u16string units;
    if (size > 0 && (data[0] & 1) != 0) {
        for (size_t i = 1; i + 1 < size; i += 2) {
            units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        }
    } else {
        for (size_t i = size > 0 ? 1 : 0; i < size; ++i) {
            units.push_back(data[i]);
        }
    }
    return String(units.data(), static_cast<int>(units.size()));
}

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

String roundTrip(const String& text, bool pretty) {
    Any value;
    check(JSON::decode(text, &value));
    String out;
    check(JSON::encode(value, &out, pretty));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    String text = toText(data, size);
    Any value(u"untouched");
    if (!JSON::decode(text, &value)) {
        // A failed read leaves the output as it was.
        check(value.kind() == Any::Kind::STRING && value.cast<String>() == String(u"untouched"));
        return 0;
    }
    String compact, pretty;
    check(JSON::encode(value, &compact, false));
    check(JSON::encode(value, &pretty, true));
    String second = roundTrip(compact, false);
    check(roundTrip(second, false) == second);
    check(roundTrip(pretty, false) == second);
    return 0;
}
