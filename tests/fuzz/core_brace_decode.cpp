// Fuzzes the key{value} settings reader with untrusted text: no crash, and
// every decoded entry is one the writer keeps and reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/Binary.h"
#include "core/BraceMapFormat.h"
#include "core/Dictionary.h"
#include "core/String.h"

using qk::core::Binary;
using qk::core::BraceMapFormat;
using qk::core::Dictionary;
using qk::core::String;

namespace {

void check(const String& text) {
    Dictionary<String> decoded;
    BraceMapFormat::decode(text, &decoded);
    String written;
    if (BraceMapFormat::encode(decoded, &written) != 0) {
        std::abort();
    }
    Dictionary<String> back;
    BraceMapFormat::decode(written, &back);
    if (!(back == decoded)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    // As a settings file reads it: UTF-8.
    check(Binary(data, static_cast<int>(size)).toString());
    // And as raw UTF-16 units, to reach every unit value.
    String units;
    for (size_t i = 0; i + 1 < size; i += 2) {
        units.append(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    check(units);
    return 0;
}
