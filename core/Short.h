#pragma once

namespace qk::core {

class String;

// A 16-bit integer as a value with its text forms.
class Short {
public:
    constexpr Short() noexcept = default;
    constexpr Short(short v) noexcept : value(v) {}
    // The low 16 bits of parse(text); no range check.
    explicit Short(const String& text);

    String toString() const;
    // '-' and the magnitude for negatives; the most negative value "-8000".
    String toHexString() const;

    // The low 16 bits of Integer::parse.
    static short parse(const String& text);
    // The low 16 bits of Long::parseHex.
    static short parseHex(const String& text);

    static constexpr short maxValue() { return 32767; }
    static constexpr short minValue() { return -32768; }

    short value = 0;
};

} // namespace qk::core
