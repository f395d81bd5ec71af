#pragma once

#include "core/String.h"

namespace qk::net {
class URL;
}

namespace qk::upgrader {

// The addresses the program fetches from: plain http (the resource servers
// speak nothing else, and the HTTP client has no secure transport).
class HttpUrl {
public:
    // False for another scheme, an empty host, or a port that is not 1 to
    // 65535; *out is then untouched.
    static bool parse(const core::String& text, net::URL* out);
};

} // namespace qk::upgrader
