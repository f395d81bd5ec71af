#pragma once

#include <limits>

namespace qk::core {

class String;

// An IEEE 754 binary64 value with its text forms. Parsing and formatting
// never depend on the locale: the point is always '.'.
class Double {
public:
    constexpr Double() noexcept = default;
    constexpr Double(double v) noexcept : value(v) {}
    // Stores parse(text).
    explicit Double(const String& text);

    // At most 15 significant digits, trailing zeros and point removed,
    // exponent form below 1e-4 and from 1e15 ("%.15g"): 0.1 + 0.2 gives "0.3".
    String toString() const;
    // Fixed notation with precision digits after the point ("%.<p>f"); a
    // negative precision counts as 6. Texts are cut at 2047 units.
    String toString(int precision) const;

    // As the C library's wcstod in the "C" locale: leading white space, sign,
    // digits, a point and an exponent (also "inf", "nan" and hexadecimal
    // forms); 0 when there is no number.
    static double parse(const String& text);

    static constexpr double maxValue() { return 1.7976931348623157e308; }
    static constexpr double lowestValue() { return -1.7976931348623157e308; }
    // 2^-52.
    static constexpr double epsilon() { return 2.220446049250313e-16; }
    static constexpr double infinity() { return std::numeric_limits<double>::infinity(); }
    static constexpr double negativeInfinity() { return -std::numeric_limits<double>::infinity(); }
    // An absolute tolerance of epsilon(), the same at every magnitude: large
    // values that differ only in their last bits are not equal.
    static bool approxEqual(double a, double b);
    static bool isNaN(double x) { return x != x; }

    double value = 0.0;
};

} // namespace qk::core
