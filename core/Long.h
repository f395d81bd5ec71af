#pragma once

namespace qk::core {

class String;

// A 64-bit integer as a value with its text forms. Parsing and formatting never
// depend on the locale.
class Long {
public:
    constexpr Long() noexcept = default;
    constexpr Long(long long v) noexcept : value(v) {}
    // Stores parse(text).
    explicit Long(const String& text);

    // Decimal: a '-' for negatives, then the digits; no padding or grouping.
    String toString() const;
    // Lower-case hexadecimal without prefix or padding; a negative value gives
    // '-' and the hexadecimal of its magnitude ("-1a"), the most negative
    // value '-' and its own bit pattern ("-8000000000000000").
    String toHexString() const;

    // Decimal reading as the C library's wcstoll: leading white space (units
    // 9-13 and 32), an optional '+' or '-', digits up to the first other unit;
    // 0 without digits; values beyond the range clamp to its limits.
    static long long parse(const String& text);
    // Only the run of hexadecimal digits at the end of the text counts, read
    // from the last unit backwards with wrapping 64-bit arithmetic; a leading
    // '-' makes it negative. "0x1A" gives 26, "1G" gives 0, "-1A" gives -26.
    static long long parseHex(const String& text);

    static constexpr long long maxValue() { return 9223372036854775807LL; }
    static constexpr long long minValue() { return -9223372036854775807LL - 1; }

    long long value = 0;
};

} // namespace qk::core
