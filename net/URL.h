#pragma once

#include "core/Binary.h"
#include "core/Dictionary.h"
#include "core/String.h"

namespace qk::net {

// A URL split into five parts. The parser is deliberately simple: no user
// information, no default ports, no normalisation; `host` keeps any ":port".
// Callers read and set the parts directly. A plain value.
class URL {
public:
    // Five empty parts.
    URL();
    URL(const core::String& text);
    URL(const char16_t* text);
    ~URL();

    URL(const URL&) = default;
    URL& operator=(const URL&) = default;
    URL(URL&&) noexcept = default;
    URL& operator=(URL&&) noexcept = default;

    // scheme "://", host, path, "?" query, "#" fragment; each piece only when its
    // flag is set and its part is not empty.
    core::String toString(bool scheme, bool host, bool path, bool query, bool fragment) const;
    core::String toString() const;

    // One shared empty URL.
    static const URL& empty();

    // Percent-encoding: A-Z, a-z, 0-9 and "." stay, every other byte becomes
    // "%" and two upper-case hex digits.
    static core::String encode(const core::Binary& bytes);
    // "+" is a blank, "%XY" a byte; a "%" not followed by two hex digits stays
    // as it is (turning it into a zero byte would cut the text when it is read
    // as UTF-8); a "%" with fewer than two units after it ends the decoding.
    // Any other unit gives its low byte.
    static core::Binary decode(const core::String& text);
    // key=value pairs in the dictionary's key order, both UTF-8 and
    // percent-encoded, joined by "&".
    static core::String buildQuery(const core::Dictionary<core::String>& params);
    // The inverse; a later equal key replaces an earlier value.
    static core::Dictionary<core::String> parseQuery(const core::String& query);

    core::String scheme;   // without "://"
    core::String host;     // up to the first "/", "?" or "#"; may hold ":port"
    core::String path;     // begins with "/" when present
    core::String query;    // without the leading "?"
    core::String fragment; // without the leading "#"

private:
    void _parse(const core::String& text);
};

} // namespace qk::net
