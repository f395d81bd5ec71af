#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "util/Cookie.h"

namespace qk::util {

// The cookies a web client collected, in insertion order. Memory only; no
// expiry and no path matching. Used by one thread at a time.
class CookieJar {
public:
    CookieJar() = default;
    // As load(text).
    explicit CookieJar(const core::String& text);
    ~CookieJar() = default;

    // Replaces all four fields of the cookie with an equal domain and name
    // (exact comparison), or appends it.
    void add(const Cookie& cookie);
    void add(const core::Array<Cookie>& cookies);
    // out is cleared and receives every cookie whose domain matches the host,
    // in jar order.
    void cookiesFor(core::Array<Cookie>* out, const core::String& host) const;
    // The value of the first cookie for the host with exactly that name.
    core::String get(const core::String& host, const core::String& name) const;
    void clear();
    int count() const { return m_cookies.count(); }

    // Every cookie's text form followed by CR LF.
    core::String toString() const;
    // Clears the jar, then one parsed cookie per CR LF piece.
    void load(const core::String& text);

private:
    core::Array<Cookie> m_cookies;
};

} // namespace qk::util
