#pragma once

#include "core/Array.h"
#include "core/String.h"

namespace qk::core {

// A list of texts with the split and join of command lines, header values and
// settings lists.
class Strings : public Array<String> {
public:
    Strings() = default;
    // Splits text at every occurrence of separator. An empty text gives no
    // element, an empty separator the whole text; a text that ends with the
    // separator ends with an empty element. (There is no list constructor:
    // Strings{text, separator} would silently make two elements.)
    Strings(const String& text, const String& separator);
    Strings(const Strings&) = default;
    Strings(Strings&&) noexcept = default;
    Strings& operator=(const Strings&) = default;
    Strings& operator=(Strings&&) noexcept = default;
    ~Strings() = default;

    // The elements joined with no separator.
    String toString() const;
    String join(const String& separator) const;
    // Clears *out and writes the elements with separator between each two;
    // nothing when out is null.
    void join(String* out, const String& separator) const;
};

} // namespace qk::core
