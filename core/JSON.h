#pragma once

#include "core/Any.h"

namespace qk::core {

// JSON text to and from Any values. The text is a String: callers convert it
// to and from UTF-8 at the file or socket. decode leaves its output untouched
// on failure and replaces it whole on success.
class JSON {
public:
    // Clear *out and write the value (pretty: CR LF and TABs); false only when
    // out is null.
    static bool encode(const Dictionary<Any>& object, String* out, bool pretty = false);
    static bool encode(const Array<Any>& array, String* out, bool pretty = false);
    static bool encode(const Any& value, String* out, bool pretty = false);

    // True when the text reads as a value of the wanted form (an object, an
    // array, any value); otherwise false with *out unchanged.
    static bool decode(const String& text, Dictionary<Any>* out);
    static bool decode(const String& text, Array<Any>* out);
    static bool decode(const String& text, Any* out);
};

} // namespace qk::core
