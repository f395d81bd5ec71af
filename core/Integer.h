#pragma once

namespace qk::core {

class String;

// A 32-bit integer as a value with its text forms. Parsing and formatting
// never depend on the locale.
class Integer {
public:
    constexpr Integer() noexcept = default;
    constexpr Integer(int v) noexcept : value(v) {}
    // Stores parse(text).
    explicit Integer(const String& text);

    // Decimal: a '-' for negatives, then the digits; no padding or grouping.
    String toString() const;
    // Lower-case hexadecimal without prefix or padding; a negative value gives
    // '-' and the hexadecimal of its magnitude ("-1a"), the most negative
    // value "-80000000".
    String toHexString() const;

    // Long::parse clamped to the int range: "2147483648" gives 2147483647.
    static int parse(const String& text);
    // The low 32 bits of Long::parseHex: "FFFFFFFF" gives -1.
    static int parseHex(const String& text);
    // A text of decimal digits alone, 1 to 9 of them (so every value fits):
    // true with the value in *out; false, *out untouched, for anything else
    // (empty, a sign, a blank, another character).
    static bool parseDigits(const String& text, int* out);

    static constexpr int maxValue() { return 2147483647; }
    static constexpr int minValue() { return -2147483647 - 1; }

    int value = 0;
};

} // namespace qk::core
