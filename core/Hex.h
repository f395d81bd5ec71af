#pragma once

namespace qk::core {

class Binary;
class String;

// Two digits a byte, high nibble first.
class Hex {
public:
    // Upper-case digits.
    static String encode(const Binary& bytes);
    // The text's UTF-8 bytes are decoded in pairs; an odd count gives an empty
    // Binary. Digits of either case have their values, any other character
    // counts as 0.
    static Binary decode(const String& text);

    // The value of one hexadecimal digit of either case; -1 for any other unit.
    static constexpr int digitValue(char16_t unit) {
        if (unit >= u'0' && unit <= u'9') {
            return unit - u'0';
        }
        if (unit >= u'A' && unit <= u'F') {
            return unit - u'A' + 10;
        }
        if (unit >= u'a' && unit <= u'f') {
            return unit - u'a' + 10;
        }
        return -1;
    }
};

} // namespace qk::core
