/*
 * Reads a cookie from its text line, writes it back in the same form and decides which hosts it
 * belongs to. The parsing constructor keeps the domain as received, with its dots and case;
 * domainMatches() normalises both sides through matchForm() at each comparison.
 */
#include "util/Cookie.h"

namespace qk::util {

using core::String;

namespace {

// Lower case, without a port, without leading "." runs and then "*." runs
// (each removed only while text remains behind it).
String matchForm(const String& text) {
    String out = text.toLower();
    const int colon = out.indexOf(u':');
    if (colon >= 0) {
        out = out.left(colon);
    }
    // The length tests keep a text of only "." or "*." from becoming empty. Dots go first, so
    // ".*.example.com" ends as "example.com".
    while (out.length() > 1 && out[0] == u'.') {
        out = out.substring(1, out.length());
    }
    while (out.length() > 2 && out[0] == u'*' && out[1] == u'.') {
        out = out.substring(2, out.length());
    }
    return out;
}

} // namespace

Cookie::Cookie(const String& domain, const String& path, const String& name, const String& value)
    : domain(domain), path(path), name(name), value(value) {}

// For example, "sid=a=b; Domain=.example.com; Path=/" gives the name "sid", the value "a=b", the
// domain ".example.com" and the path "/". An absent attribute leaves its field empty.
Cookie::Cookie(const String& line) {
    const int equals = line.indexOf(u'=');
    name = equals < 0 ? line : line.left(equals);
    name.trim();
    if (equals >= 0) {
        const String rest = line.substring(equals + 1, line.length());
        const int semicolon = rest.indexOf(u';');
        value = semicolon < 0 ? rest : rest.left(semicolon);
    }
    int start = 0;
    while (start <= line.length()) {
        int end = line.indexOf(String(u";"), start);
        if (end < 0) {
            end = line.length();
        }
        const String piece = line.substring(start, end - start);
        const int pieceEquals = piece.indexOf(u'=');
        String key = (pieceEquals < 0 ? piece : piece.left(pieceEquals)).toLower();
        // Removes the space that usually follows a ";", without which " domain" would not match.
        key.trim();
        if (pieceEquals >= 0) {
            const String attribute = piece.substring(pieceEquals + 1, piece.length());
            if (key == String(u"domain")) {
                domain = attribute;
            } else if (key == String(u"path")) {
                path = attribute;
            }
        }
        start = end + 1;
    }
}

String Cookie::toString() const {
    String out = name;
    out.append(u'=');
    out.append(value);
    out.append(String(u"; domain="));
    out.append(domain);
    out.append(String(u"; path="));
    out.append(path);
    return out;
}

bool Cookie::domainMatches(const String& host, const String& domain) {
    const String h = matchForm(host);
    const String d = matchForm(domain);
    if (h == d) {
        return true;
    }
    String suffix(u".");
    suffix.append(d);
    return h.length() > suffix.length() && h.right(suffix.length()) == suffix;
}

} // namespace qk::util
