#pragma once

#include "core/String.h"

namespace webtask {

// The engine's one-line reports on standard output. The tunnel key binds a
// forward, so it never appears whole: its first four units and "***" (a key of
// four units or fewer shows as "***"). Any thread may call.
class ForwardLog {
public:
    // "<" + the masked key + text; text begins with "> ".
    static void line(const qk::core::String& key, const qk::core::String& text);
    // A line without the key prefix.
    static void plain(const qk::core::String& text);
    static qk::core::String maskKey(const qk::core::String& key);
};

} // namespace webtask
