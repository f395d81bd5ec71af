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
};

} // namespace qk::core
