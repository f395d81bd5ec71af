#include "webtask/util/Version.h"

#include <climits>

#include "core/Strings.h"

namespace webtask {

using qk::core::String;
using qk::core::Strings;

String Version::current() {
    // ZOLV_VERSION: the project version of the build (CMakeLists.txt).
    return String(u"" ZOLV_VERSION);
}

bool Version::isAbove(const String& a, const String& b) {
    const Strings fieldsA(a, String(u"."));
    const Strings fieldsB(b, String(u"."));
    const int shared = fieldsA.count() < fieldsB.count() ? fieldsA.count() : fieldsB.count();
    for (int i = 0; i < shared; ++i) {
        const int valueA = fieldValue(fieldsA[i]);
        const int valueB = fieldValue(fieldsB[i]);
        // Comparing numbers puts "0.2.10" above "0.2.2", because 10 exceeds 2; as text the order
        // would be reversed.
        if (valueB < valueA) {
            return true;
        }
        if (valueA < valueB) {
            return false;
        }
    }
    return false;
}

int Version::fieldValue(const String& field) {
    long long value = 0;
    for (int i = 0; i < field.length(); ++i) {
        const char16_t unit = field.data()[i];
        if (unit < u'0' || unit > u'9') {
            break;
        }
        value = value * 10 + (unit - u'0');
        // Checked after each digit, so value never exceeds INT_MAX before the next multiplication
        // and long long cannot overflow.
        if (value > INT_MAX) {
            return INT_MAX;
        }
    }
    return static_cast<int>(value);
}

} // namespace webtask
