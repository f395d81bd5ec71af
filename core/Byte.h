#pragma once

namespace qk::core {

class String;

// An 8-bit signed integer as a value with its text forms.
class Byte {
public:
    constexpr Byte() noexcept = default;
    constexpr Byte(signed char v) noexcept : value(v) {}
    // The low 8 bits of parse(text); no range check: "300" gives 44.
    explicit Byte(const String& text);

    String toString() const;
    // '-' and the magnitude for negatives; the most negative value "-80".
    String toHexString() const;

    // The low 8 bits of Integer::parse.
    static signed char parse(const String& text);
    // The low 8 bits of Long::parseHex.
    static signed char parseHex(const String& text);

    static constexpr signed char maxValue() { return 127; }
    static constexpr signed char minValue() { return -128; }

    signed char value = 0;
};

} // namespace qk::core
