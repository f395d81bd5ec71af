/*
 * Splits URL text in one pass from left to right, joins the parts again, and converts between
 * dictionaries and percent-encoded queries. Parsing and joining leave percent signs as they are;
 * decoding happens only in decode and parseQuery. A caller that sets a part directly must
 * therefore encode it first where its content needs that.
 */
#include "net/URL.h"

#include "core/Hex.h"

namespace qk::net {

using core::Binary;
using core::Dictionary;
using core::String;

namespace {

// Stricter than the usual unreserved set: "-", "_" and "~" are encoded too, and a blank becomes
// "%20", not "+".
bool staysUnencoded(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '.';
}

// Index of the first unit from `from` on that is one of the given ones, or the
// length when none is.
int findFirstOf(const String& text, int from, std::u16string_view units) {
    const char16_t* data = text.data();
    for (int i = from; i < text.length(); ++i) {
        if (units.find(data[i]) != std::u16string_view::npos) {
            return i;
        }
    }
    return text.length();
}

} // namespace

URL::URL() = default;

URL::URL(const String& text) {
    _parse(text);
}

URL::URL(const char16_t* text) {
    _parse(String(text));
}

URL::~URL() = default;

void URL::_parse(const String& text) {
    const char16_t* data = text.data();
    const int length = text.length();
    int pos = 0;

    const int schemeEnd = text.indexOf(String(u"://"));
    if (schemeEnd >= 0 && findFirstOf(text, 0, u"/?#") > schemeEnd) {
        scheme = String(data, schemeEnd);
        pos = schemeEnd + 3;
    }

    int end = findFirstOf(text, pos, u"/?#");
    host = String(data + pos, end - pos);
    // Zero stands for the end of the text. It matches no branch below, so the remaining parts stay
    // empty, and pos never passes length.
    char16_t found = end < length ? data[end] : 0;
    pos = end < length ? end + 1 : length;

    if (found == u'/') {
        end = findFirstOf(text, pos, u"?#");
        path = String(u"/");
        path.append(String(data + pos, end - pos));
        found = end < length ? data[end] : 0;
        pos = end < length ? end + 1 : length;
    }
    if (found == u'?') {
        // Only "#" ends the query, so a further "?" or "/" stays inside it.
        end = findFirstOf(text, pos, u"#");
        query = String(data + pos, end - pos);
        found = end < length ? data[end] : 0;
        pos = end < length ? end + 1 : length;
    }
    if (found == u'#') {
        fragment = String(data + pos, length - pos);
    }
}

// Separators of empty parts are not restored: "h/p?" parses to an empty query and comes back as
// "h/p".
String URL::toString(bool withScheme, bool withHost, bool withPath, bool withQuery, bool withFragment) const {
    String out;
    if (withScheme && scheme.length() > 0) {
        out.append(scheme);
        out.append(String(u"://"));
    }
    if (withHost && host.length() > 0) {
        out.append(host);
    }
    if (withPath && path.length() > 0) {
        out.append(path);
    }
    if (withQuery && query.length() > 0) {
        out.append(u'?');
        out.append(query);
    }
    if (withFragment && fragment.length() > 0) {
        out.append(u'#');
        out.append(fragment);
    }
    return out;
}

String URL::toString() const {
    return toString(true, true, true, true, true);
}

const URL& URL::empty() {
    static const URL instance;
    return instance;
}

String URL::encode(const Binary& bytes) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    String out;
    // A lower bound, since a byte gives one unit or three.
    out.reserve(bytes.length());
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (int i = 0; i < bytes.length(); ++i) {
        const unsigned char byte = data[i];
        if (staysUnencoded(byte)) {
            out.append(static_cast<char16_t>(byte));
        } else {
            out.append(u'%');
            out.append(digits[byte >> 4]);
            out.append(digits[byte & 0x0F]);
        }
    }
    return out;
}

Binary URL::decode(const String& text) {
    Binary out;
    const char16_t* data = text.data();
    const int length = text.length();
    for (int i = 0; i < length; ++i) {
        const char16_t unit = data[i];
        if (unit == u'+') {
            out.append(' ');
        } else if (unit == u'%') {
            // "ab%4" therefore decodes to "ab".
            if (length - i - 1 < 2) {
                break;
            }
            const int high = core::Hex::digitValue(data[i + 1]);
            const int low = core::Hex::digitValue(data[i + 2]);
            if (high < 0 || low < 0) {
                // Only the "%" is consumed, and the units after it are looked at again: "%%41"
                // gives "%A".
                out.append('%');
                continue;
            }
            // For "%4A" this is 4 * 16 + 10 = 74, the letter J.
            out.append(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            out.append(static_cast<char>(unit & 0xFF));
        }
    }
    return out;
}

String URL::buildQuery(const Dictionary<String>& params) {
    String out;
    bool first = true;
    for (const auto& [key, value] : params) {
        if (!first) {
            out.append(u'&');
        }
        first = false;
        out.append(encode(key.toBinary()));
        out.append(u'=');
        out.append(encode(value.toBinary()));
    }
    return out;
}

// Pieces are split before they are decoded, so an encoded "%26" or "%3D" ends up inside a key or
// value instead of acting as a separator.
Dictionary<String> URL::parseQuery(const String& query) {
    Dictionary<String> out;
    const char16_t* data = query.data();
    const int length = query.length();
    // Split at "&" the way the text list does: no piece for an empty text, and
    // an empty piece after a trailing "&".
    int start = 0;
    // For "a=1&" the first piece ends at 3 and start becomes 4, the length. The second condition
    // admits one more round, whose empty piece stores an empty key with an empty value.
    while (start < length || (start == length && length > 0 && data[length - 1] == u'&')) {
        int end = findFirstOf(query, start, u"&");
        const String piece(data + start, end - start);
        // Only the first "=" separates: "a=b=c" gives key "a" and value "b=c". A piece without one
        // becomes a key with an empty value.
        const int equals = piece.indexOf(u'=');
        String key;
        String value;
        if (equals < 0) {
            key = decode(piece).toString();
        } else {
            key = decode(String(piece.data(), equals)).toString();
            value = decode(String(piece.data() + equals + 1, piece.length() - equals - 1)).toString();
        }
        out[key] = value;
        if (end >= length) {
            break;
        }
        start = end + 1;
    }
    return out;
}

} // namespace qk::net
