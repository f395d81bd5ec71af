/*
 * Converts bytes to upper-case hexadecimal text and back, two digits per byte with the high half
 * first.
 */
#include "core/Hex.h"

#include "core/Binary.h"
#include "core/String.h"

namespace qk::core {

namespace {

constexpr char DIGITS[] = "0123456789ABCDEF";

// Decoding reads any other character as 0.
unsigned nibble(unsigned char c) {
    int value = Hex::digitValue(c);
    return value < 0 ? 0 : static_cast<unsigned>(value);
}

} // namespace

String Hex::encode(const Binary& bytes) {
    int n = bytes.length();
    if (n == 0) {
        return String();
    }
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    String text;
    // The length is set before data() is taken, because the loop writes straight into the text's
    // own units.
    text.setLength(n * 2);
    char16_t* out = text.data();
    for (int i = 0; i < n; ++i) {
        *out++ = DIGITS[in[i] >> 4];
        *out++ = DIGITS[in[i] & 15];
    }
    return text;
}

Binary Hex::decode(const String& text) {
    Binary source = text.toBinary();
    int n = source.length();
    Binary bytes;
    // An odd count of converted bytes rejects the whole input, so no half pair is read past the
    // end.
    if (n % 2 != 0 || n == 0) {
        return bytes;
    }
    const auto* in = reinterpret_cast<const unsigned char*>(source.data());
    bytes.setLength(n / 2);
    char* out = bytes.data();
    for (int i = 0; i < n; i += 2) {
        // "4A" gives (4 << 4) | 10 = 74.
        out[i / 2] = static_cast<char>((nibble(in[i]) << 4) | nibble(in[i + 1]));
    }
    return bytes;
}

} // namespace qk::core
