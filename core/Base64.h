#pragma once

namespace qk::core {

class Binary;
class String;

// Standard Base64 ("A-Z a-z 0-9 + /", "=" padding, no line breaks).
class Base64 {
public:
    static String encode(const Binary& bytes);
    // The text's UTF-8 bytes are decoded; a byte count that is not a multiple
    // of 4 gives an empty Binary. Every trailing "=" is dropped; any other
    // character outside the alphabet counts as 0.
    static Binary decode(const String& text);
};

} // namespace qk::core
