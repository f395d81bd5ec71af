#include "core/util/Wildcard.h"

#include <utility>
#include <vector>

namespace qk::core {

bool Wildcard::match(const String& text, const String& pattern) {
    const int textLength = text.length();
    const char16_t* t = text.data();
    const char16_t* p = pattern.data();
    // Cell k of a row: the pattern so far matches the first k units of the text.
    std::vector<char> previous(static_cast<size_t>(textLength) + 1, 0);
    std::vector<char> current(previous.size(), 0);
    previous[0] = 1; // the empty pattern matches the empty text
    for (int i = 0; i < pattern.length(); ++i) {
        const char16_t unit = p[i];
        current[0] = unit == u'*' ? previous[0] : 0;
        for (int k = 1; k <= textLength; ++k) {
            const bool step = previous[k - 1] && (unit == u'?' || unit == u'*' || unit == t[k - 1]);
            if (unit == u'*') {
                current[k] = current[k - 1] || previous[k] || step;
            } else {
                current[k] = step;
            }
        }
        std::swap(previous, current);
    }
    return previous[static_cast<size_t>(textLength)] != 0;
}

} // namespace qk::core
