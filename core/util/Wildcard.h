#pragma once

#include "core/String.h"

namespace qk::core {

// Wildcard matching of a whole text: "?" matches exactly one unit, "*" any run
// of units including none; every other unit only itself (case-sensitive, no
// escape, no classes). Time grows with the product of the two lengths.
class Wildcard {
public:
    static bool match(const String& text, const String& pattern);
};

} // namespace qk::core
