#pragma once

#include "core/Dictionary.h"
#include "core/String.h"

namespace qk::core {

// The key{value} text form of the settings files: entries key + "{" + value +
// "}" in key order, nothing between them, no escaping. A value may hold nested
// balanced braces, blanks and line breaks. Stateless; any thread may call.
class BraceMapFormat {
public:
    // out is cleared and receives every entry that reads back unchanged. An
    // entry whose key holds a unit below 33 or "{", or whose value's braces do
    // not balance, is left out (reading it would lose it and every entry after
    // it). Returns the number of entries left out; 0 when out is null.
    static int encode(const Dictionary<String>& dict, String* out);
    // out is cleared and receives the complete entries up to the first one
    // that is not closed. Units below 33 outside a value restart the key.
    static void decode(const String& text, Dictionary<String>* out);

private:
    static bool _isWritable(const String& key, const String& value);
};

} // namespace qk::core
