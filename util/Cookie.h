#pragma once

#include "core/String.h"

namespace qk::util {

// One cookie as a server set it. Memory only: no expiry, no secure or
// HTTP-only marks.
class Cookie {
public:
    Cookie() = default;
    Cookie(const core::String& domain, const core::String& path, const core::String& name,
           const core::String& value);
    // Parses one Set-Cookie value: name=value, then the Domain and Path
    // attributes; every other attribute is ignored.
    explicit Cookie(const core::String& setCookieLine);

    // name=value; domain=...; path=...
    core::String toString() const;

    // Whether a cookie of this domain goes to the host. Both are compared in
    // ASCII lower case without their leading "." and "*." runs and without a
    // port; the host matches the domain itself and every name below it.
    static bool domainMatches(const core::String& host, const core::String& domain);

    core::String domain;
    core::String path;
    core::String name;
    core::String value;
};

} // namespace qk::util
