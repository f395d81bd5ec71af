#pragma once

#include "core/String.h"

namespace webtask {

// The program's own version and the field-by-field comparison of version
// texts ("0.2.10" is above "0.2.2"). Stateless; any thread may call.
class Version {
public:
    // The program's own version, the build's project version: sent with
    // every web-API call, shown in the window and compared with the
    // server's versions.
    static qk::core::String current();

    // Whether version a is above version b. Both are split on "."; for each
    // index below both field counts the fields are read as their leading
    // decimal digits (0 without any) and the first difference decides. When
    // the shorter list is used up the answer is false, so extra fields on
    // either side are ignored and an empty text is above nothing.
    static bool isAbove(const qk::core::String& a, const qk::core::String& b);
    // The leading decimal digits of a field; 0 without any, capped at the
    // int range.
    static int fieldValue(const qk::core::String& field);
};

} // namespace webtask
