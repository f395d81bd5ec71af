#pragma once

namespace qk::core {

class Binary;
class String;

// Text in a charset named at run time, for files that come from elsewhere
// than the user's locale (a table made on Chinese Windows is GB18030 on any
// Linux). Safe from any thread.
class Charset {
public:
    // Whether the bytes are well-formed UTF-8; an empty text is.
    static bool isUtf8(const Binary& bytes);
    // The bytes decoded from the charset of that iconv name ("GB18030"), up
    // to the first zero byte; a byte sequence the charset lacks becomes
    // U+FFFD. False, out untouched, for a charset that cannot be used or a
    // null out.
    static bool decode(const Binary& bytes, const char* charset, String* out);
};

} // namespace qk::core
