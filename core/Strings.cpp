/*
 * Splits a text with a forward search into consecutive pieces, and joins elements back through one
 * routine that writes into a caller's String.
 */
#include "core/Strings.h"

namespace qk::core {

Strings::Strings(const String& text, const String& separator) {
    if (text.length() == 0) {
        return;
    }
    if (separator.length() == 0) {
        append(text);
        return;
    }
    int c = 0;
    while (c < text.length()) {
        int d = text.indexOf(separator, c);
        if (d < 0) {
            append(text.substring(c, text.length() - c));
            return;
        }
        append(text.substring(c, d - c));
        c = d + separator.length();
    }
    // Reached only when a separator ends the text: "a,b," split at "," leaves c at 4, the length,
    // so the closing empty element is added here.
    append(String());
}

String Strings::toString() const {
    return join(String());
}

String Strings::join(const String& separator) const {
    String out;
    join(&out, separator);
    return out;
}

void Strings::join(String* out, const String& separator) const {
    if (out == nullptr) {
        return;
    }
    out->clear();
    for (int i = 0; i < count(); ++i) {
        if (i > 0) {
            out->append(separator);
        }
        out->append(data()[i]);
    }
}

} // namespace qk::core
