// Fuzzes the byte-to-text decoders with untrusted bytes: UTF-8, Base64 and
// hex never crash, and what they produce reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/Base64.h"
#include "core/Binary.h"
#include "core/Hex.h"
#include "core/String.h"

using qk::core::Base64;
using qk::core::Binary;
using qk::core::Hex;
using qk::core::String;

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Binary bytes(data, static_cast<int>(size));

    // Decoding replaces every bad sequence, so the text is well-formed UTF-16
    // and survives a round trip through UTF-8.
    String text = bytes.toString();
    require(text.length() <= bytes.length());
    for (int i = 0; i < text.length(); ++i) {
        char16_t unit = text[i];
        require(unit != 0);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            require(i + 1 < text.length() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF);
            ++i;
        } else {
            require(unit < 0xDC00 || unit > 0xDFFF);
        }
    }
    // A leading mark of our own is skipped again, so a text that itself
    // begins with U+FEFF reads back too.
    require((Binary("\xEF\xBB\xBF") + text.toBinary()).toString() == text);

    // The text encodings give back every byte string, embedded zeros included.
    require(Base64::decode(Base64::encode(bytes)) == bytes);
    require(Hex::decode(Hex::encode(bytes)) == bytes);
    // And the lenient decoders take any text.
    Binary fromBase64 = Base64::decode(text);
    Binary fromHex = Hex::decode(text);
    require(fromHex.length() * 2 == text.toBinary().length() || fromHex.isEmpty());
    require(fromBase64.length() <= text.toBinary().length());
    return 0;
}
