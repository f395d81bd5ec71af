/*
 * Turns bytes into Base64 text and back, three bytes against four characters, with one alphabet
 * serving both directions. Encoding sizes the text first and writes through a raw pointer;
 * decoding looks characters up in a reverse table that is derived from the alphabet at compile
 * time, so the two cannot drift apart.
 */
#include "core/Base64.h"

#include "core/Binary.h"
#include "core/String.h"

namespace qk::core {

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each byte in the alphabet; everything else, "=" included, is 0.
struct DecodeTable {
    unsigned char value[256] = {};
    constexpr DecodeTable() {
        for (int i = 0; i < 64; ++i) {
            value[static_cast<unsigned char>(ALPHABET[i])] = static_cast<unsigned char>(i);
        }
    }
};
constexpr DecodeTable DECODE;

} // namespace

String Base64::encode(const Binary& bytes) {
    int n = bytes.length();
    if (n == 0) {
        return String();
    }
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    String text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, padding included.
    text.setLength((n + 2) / 3 * 4);
    char16_t* out = text.data();
    int i = 0;
    for (; i + 3 <= n; i += 3) {
        unsigned group = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        *out++ = ALPHABET[group >> 18];
        *out++ = ALPHABET[(group >> 12) & 63];
        *out++ = ALPHABET[(group >> 6) & 63];
        *out++ = ALPHABET[group & 63];
    }
    // One byte left fills two characters: 0x4D becomes indexes 19 and 16, so "TQ==".
    if (n - i == 1) {
        unsigned group = in[i] << 16;
        *out++ = ALPHABET[group >> 18];
        *out++ = ALPHABET[(group >> 12) & 63];
        *out++ = u'=';
        *out++ = u'=';
    } else if (n - i == 2) {
        unsigned group = (in[i] << 16) | (in[i + 1] << 8);
        *out++ = ALPHABET[group >> 18];
        *out++ = ALPHABET[(group >> 12) & 63];
        *out++ = ALPHABET[(group >> 6) & 63];
        *out++ = u'=';
    }
    return text;
}

Binary Base64::decode(const String& text) {
    Binary source = text.toBinary();
    int n = source.length();
    if (n % 4 != 0) {
        return Binary();
    }
    const auto* in = reinterpret_cast<const unsigned char*>(source.data());
    int m = n;
    while (m > 0 && in[m - 1] == '=') {
        --m;
    }
    // Whole bytes in 6 bits a character: m = 2 gives 1, m = 3 gives 2. The product is widened
    // because m * 6 can pass an int.
    int length = static_cast<int>(static_cast<long long>(m) * 6 / 8);
    Binary bytes;
    if (length == 0) {
        return bytes;
    }
    bytes.setLength(length);
    char* out = bytes.data();
    int written = 0;
    for (int i = 0; i < m; i += 4) {
        unsigned group = 0;
        for (int k = 0; k < 4; ++k) {
            group = (group << 6) | (i + k < m ? DECODE.value[in[i + k]] : 0u);
        }
        // The length test stops the last group early: "TQ==" gives 0x4D0000, of which just 0x4D is
        // written.
        for (int shift = 16; shift >= 0 && written < length; shift -= 8) {
            out[written++] = static_cast<char>((group >> shift) & 0xFF);
        }
    }
    return bytes;
}

} // namespace qk::core
