/*
 * Keeps cookies in a plain list in order of arrival and searches it from the front. Lookups by
 * host go through Cookie::domainMatches(), while add() compares the stored domain text itself.
 * toString() and load() exchange the list as one cookie per CR LF line.
 */
#include "util/CookieJar.h"

namespace qk::util {

using core::Array;
using core::String;

CookieJar::CookieJar(const String& text) {
    load(text);
}

void CookieJar::add(const Cookie& cookie) {
    for (int i = 0; i < m_cookies.count(); ++i) {
        // Domain and name are the key, whatever the path. The new cookie takes the old one's place
        // in the order.
        if (m_cookies[i].domain == cookie.domain && m_cookies[i].name == cookie.name) {
            m_cookies[i] = cookie;
            return;
        }
    }
    m_cookies.append(cookie);
}

void CookieJar::add(const Array<Cookie>& cookies) {
    for (int i = 0; i < cookies.count(); ++i) {
        add(cookies[i]);
    }
}

void CookieJar::cookiesFor(Array<Cookie>* out, const String& host) const {
    if (!out) {
        return;
    }
    out->clear();
    for (int i = 0; i < m_cookies.count(); ++i) {
        if (Cookie::domainMatches(host, m_cookies[i].domain)) {
            out->append(m_cookies[i]);
        }
    }
}

// The first match in list order wins. An empty result means no match or a cookie with an empty
// value.
String CookieJar::get(const String& host, const String& name) const {
    for (int i = 0; i < m_cookies.count(); ++i) {
        if (m_cookies[i].name == name && Cookie::domainMatches(host, m_cookies[i].domain)) {
            return m_cookies[i].value;
        }
    }
    return String();
}

void CookieJar::clear() {
    m_cookies.clear();
}

String CookieJar::toString() const {
    String out;
    for (int i = 0; i < m_cookies.count(); ++i) {
        out.append(m_cookies[i].toString());
        out.append(String(u"\r\n"));
    }
    return out;
}

void CookieJar::load(const String& text) {
    m_cookies.clear();
    // Split at CR LF as the text list does: no piece for an empty text, an
    // empty piece after a trailing separator.
    const String separator(u"\r\n");
    int start = 0;
    while (start < text.length()) {
        int end = text.indexOf(separator, start);
        if (end < 0) {
            end = text.length();
        }
        // Appended directly, not through add(), so repeated cookies in the text all stay.
        m_cookies.append(Cookie(text.substring(start, end - start)));
        start = end + separator.length();
        // For "a=1" with CR LF behind it, end is 3 and start becomes 5, the length, so a blank
        // cookie follows. Without the separator start passes the length and none is added.
        if (start == text.length() && end < text.length()) {
            m_cookies.append(Cookie(String()));
        }
    }
}

} // namespace qk::util
