/*
 * Recursive descent over UTF-16 units: the first unit of a value picks the routine that reads it,
 * and arrays and objects call back into the value reader for their elements. All routines share
 * one cursor, m_pos, which each successful read leaves just past what it consumed. A false result
 * passes straight up and ends the whole parse, so a failing routine need not restore the cursor. A
 * text must be attached before parsing, and it stays attached until the parser is reset.
 */
#include "core/JsonParser.h"

#include <charconv>
#include <climits>
#include <system_error>
#include <utility>

#include "core/Double.h"
#include "core/Hex.h"

namespace qk::core {

namespace {

// White space between tokens; the zero unit counts too.
inline bool isSpace(char16_t c) {
    return c == 32 || (c >= 9 && c <= 13) || c == 0;
}

inline bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The units a number text runs over; 'E' is not among them and ends it.
inline bool isNumberUnit(char16_t c) {
    // The signs are here for exponents such as "1e+5". They are taken anywhere in the run, so this
    // finds where a number's text ends, not whether it is well formed.
    return isDigit(c) || c == u'.' || c == u'-' || c == u'+' || c == u'e';
}

// Holds the integer in the smallest of the four integer types that fits.
inline void storeInteger(Any& out, long long value) {
    // The ranges are tested from narrow to wide, so the first match is the smallest type: 127 is
    // held as signed char, 128 as short, 40000 as int and 3000000000 as long long.
    if (value >= -128 && value <= 127) {
        out = static_cast<signed char>(value);
    } else if (value >= -32768 && value <= 32767) {
        out = static_cast<short>(value);
    } else if (value >= INT_MIN && value <= INT_MAX) {
        out = static_cast<int>(value);
    } else {
        out = value;
    }
}

// Above this the number buffer goes back to its minimal size after a parse.
constexpr int NUMBER_BUFFER_KEEP = 1048576;

} // namespace

bool JsonParser::begin(const String& text) {
    if (m_started) {
        return false;
    }
    m_text = text;
    // The pointer is taken from the member copy, after the assignment, so it does not depend on
    // the caller's String.
    m_data = m_text.data();
    m_length = m_text.length();
    m_pos = 0;
    m_started = true;
    return true;
}

bool JsonParser::_beginView(const String& text) {
    if (m_started) {
        return false;
    }
    // Only the pointer and length are kept here. The caller's String must stay alive and unchanged
    // until the last parse or reset.
    m_data = text.data();
    m_length = text.length();
    m_pos = 0;
    m_started = true;
    return true;
}

void JsonParser::reset() {
    m_text = String();
    m_data = nullptr;
    m_length = 0;
    m_numberBuffer = String();
    m_unescaped = std::u16string();
    m_pos = 0;
    m_started = false;
}

bool JsonParser::parse(Any* out) {
    if (!m_started || out == nullptr) {
        return false;
    }
    // Reading into a local keeps a half-built value away from *out when the text fails midway.
    Any value;
    bool ok = _parseValue(value, 0);
    // Rewinding on success and failure alike lets a second parse call read the same text again
    // from its start.
    m_pos = 0;
    m_numberBuffer.clear();
    if (m_numberBuffer.capacity() > NUMBER_BUFFER_KEEP) {
        m_numberBuffer = String();
    }
    // One huge string with escapes would otherwise keep its memory for as long as the parser
    // lives; smaller buffers stay for reuse.
    if (m_unescaped.capacity() > static_cast<size_t>(NUMBER_BUFFER_KEEP)) {
        m_unescaped = std::u16string();
    }
    if (ok) {
        *out = std::move(value);
    }
    return ok;
}

void JsonParser::_skipSpace() {
    while (m_pos < m_length && isSpace(m_data[m_pos])) {
        ++m_pos;
    }
}

bool JsonParser::_parseValue(Any& out, int depth) {
    _skipSpace();
    // An empty text, or one of white space alone, fails here before any unit is read.
    if (m_pos >= m_length) {
        return false;
    }
    char16_t c = m_data[m_pos];
    if (c == u'"') {
        String text;
        if (!_parseString(text)) {
            return false;
        }
        out = std::move(text);
        return true;
    }
    // A number may start with '.' but not with '+', which falls through to the word test and fails
    // there. Once a number has begun it gives some value, so this branch cannot fail.
    if (c == u'-' || c == u'.' || isDigit(c)) {
        _parseNumber(out);
        return true;
    }
    if (c == u'[' || c == u'{') {
        // The outermost container arrives with depth 0 and its elements are read with depth 1. The
        // 512th nested container arrives with 511 and is read; the 513th arrives with 512 and is
        // refused.
        if (depth >= MAX_DEPTH) {
            return false;
        }
        return c == u'[' ? _parseArray(out, depth + 1) : _parseObject(out, depth + 1);
    }
    // A failed string, array or object above fails the read; a word stands
    // only where a word begins.
    return _parseWord(out);
}

// Expects the cursor on the opening quote and moves it past the closing one on success.
bool JsonParser::_parseString(String& out) {
    const char16_t* data = m_data;
    const int length = m_length;
    int p = m_pos + 1;
    // The plain run up to the closing quote needs no copy through the buffer.
    int q = p;
    while (q < length && data[q] != u'"' && data[q] != u'\\') {
        ++q;
    }
    if (q >= length) {
        return false;
    }
    if (data[q] == u'"') {
        out = String(data + p, q - p);
        m_pos = q + 1;
        return true;
    }
    // The first backslash ends the shortcut. assign replaces whatever an earlier string left in
    // the shared buffer, and the units already scanned are not scanned again.
    m_unescaped.assign(data + p, data + q);
    p = q;
    while (p < length) {
        char16_t c = data[p];
        if (c == u'"') {
            out = String(m_unescaped.data(), static_cast<int>(m_unescaped.size()));
            m_pos = p + 1;
            return true;
        }
        if (c != u'\\') {
            m_unescaped.push_back(c);
            ++p;
            continue;
        }
        if (++p >= length) {
            return false;
        }
        switch (data[p]) {
        case u'"':
            m_unescaped.push_back(u'"');
            break;
        case u'/':
            m_unescaped.push_back(u'/');
            break;
        case u'\\':
            m_unescaped.push_back(u'\\');
            break;
        case u'b':
            m_unescaped.push_back(8);
            break;
        case u'f':
            m_unescaped.push_back(12);
            break;
        case u'n':
            m_unescaped.push_back(10);
            break;
        case u'r':
            m_unescaped.push_back(13);
            break;
        case u't':
            m_unescaped.push_back(9);
            break;
        case u'u': {
            // Exactly four hexadecimal digits give one unit; surrogate pairs
            // arrive as two escapes and stay as they are.
            if (length - p <= 4) {
                return false;
            }
            int unit = 0;
            for (int i = 1; i <= 4; ++i) {
                int digit = Hex::digitValue(data[p + i]);
                if (digit < 0) {
                    return false;
                }
                // For the digits 00e9 the value runs 0, 0, 14, 14 * 16 + 9 = 233.
                unit = unit * 16 + digit;
            }
            m_unescaped.push_back(static_cast<char16_t>(unit));
            // p stands on the 'u', so four more puts it on the last digit, and the shared step
            // below the switch moves past it.
            p += 4;
            break;
        }
        default:
            return false;
        }
        ++p;
    }
    // The text ended before a closing quote.
    return false;
}

void JsonParser::_parseNumber(Any& out) {
    const char16_t* data = m_data;
    const int length = m_length;
    const int start = m_pos;
    bool isDouble = data[start] == u'.';
    int end = start + 1;
    for (; end < length && isNumberUnit(data[end]); ++end) {
        if (data[end] == u'.' || data[end] == u'e') {
            isDouble = true;
        }
    }
    // The cursor passes the whole run before conversion, so stopping early at a clamp or an odd
    // unit leaves no digits behind to be read as the next token.
    m_pos = end;
    if (isDouble) {
        out = _toDouble(data + start, data + end);
        return;
    }
    // The decimal reading of Long::parse: an optional sign, then digits up to
    // the first other unit, clamped to the 64-bit range; no digit gives 0.
    int i = start;
    bool negative = data[i] == u'-';
    if (negative) {
        ++i;
    }
    unsigned long long magnitude = 0;
    const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    bool clamped = false;
    for (; i < end && isDigit(data[i]); ++i) {
        unsigned digit = data[i] - u'0';
        // Tests before multiplying, so the magnitude cannot wrap. With the positive limit and
        // 922337203685477580 read so far, a 7 still fits because (limit - 7) / 10 equals that
        // magnitude, while an 8 gives a quotient one lower and clamps.
        if (magnitude > (limit - digit) / 10) {
            clamped = true;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    long long value;
    if (clamped) {
        value = negative ? LLONG_MIN : LLONG_MAX;
    } else if (negative) {
        // The magnitude 2^63 has no positive long long, so it cannot be converted and then negated
        // like the others.
        value = magnitude == 9223372036854775808ULL ? LLONG_MIN : -static_cast<long long>(magnitude);
    } else {
        value = static_cast<long long>(magnitude);
    }
    storeInteger(out, value);
}

// The reading of Double::parse (the C library's decimal reading), done by the
// exact, locale-free reader for every text it takes; a value beyond the
// double range goes to Double::parse itself for its overflow and underflow
// results.
double JsonParser::_toDouble(const char16_t* first, const char16_t* last) {
    char small[64];
    std::string large;
    char* text = small;
    size_t n = static_cast<size_t>(last - first);
    // Exactly 64 units still fit the stack buffer, since the reader below takes a range and needs
    // no terminator.
    if (n > sizeof(small)) {
        large.resize(n);
        text = large.data();
    }
    for (size_t i = 0; i < n; ++i) {
        // Narrowing loses nothing: the run holds digits, '.', '-', '+' and 'e', all ASCII.
        text[i] = static_cast<char>(first[i]);
    }
    double value = 0.0;
    auto result = std::from_chars(text, text + n, value, std::chars_format::general);
    if (result.ec == std::errc()) {
        return value;
    }
    // No number could be read at the start, as with a lone ".". The error left after this test is
    // a value out of range, such as "1e999".
    if (result.ec == std::errc::invalid_argument) {
        return 0.0;
    }
    m_numberBuffer.assign(first, static_cast<int>(n));
    return Double::parse(m_numberBuffer);
}

bool JsonParser::_parseArray(Any& out, int depth) {
    ++m_pos;
    _skipSpace();
    if (m_pos >= m_length) {
        return false;
    }
    Array<Any> array;
    // The empty array is settled before the loop. Inside it a ']' where a value is due fails, so
    // "[1,]" is refused.
    if (m_data[m_pos] == u']') {
        ++m_pos;
        out = std::move(array);
        return true;
    }
    for (;;) {
        array.append(Any());
        // The element is built in its slot, which saves a move. The slot is looked up after
        // append, which may relocate the items, and stays valid during the call because nested
        // containers fill their own local Array or Dictionary.
        if (!_parseValue(array.data()[array.count() - 1], depth)) {
            return false;
        }
        _skipSpace();
        if (m_pos >= m_length) {
            return false;
        }
        char16_t c = m_data[m_pos++];
        if (c == u']') {
            break;
        }
        if (c != u',') {
            return false;
        }
    }
    out = std::move(array);
    return true;
}

bool JsonParser::_parseObject(Any& out, int depth) {
    ++m_pos;
    _skipSpace();
    if (m_pos >= m_length) {
        return false;
    }
    Dictionary<Any> object;
    if (m_data[m_pos] == u'}') {
        ++m_pos;
        out = std::move(object);
        return true;
    }
    for (;;) {
        _skipSpace();
        // A key is required after each comma as well as after the opening brace, so "{"a":1,}"
        // fails on its '}'.
        if (m_pos >= m_length || m_data[m_pos] != u'"') {
            return false;
        }
        String key;
        if (!_parseString(key)) {
            return false;
        }
        _skipSpace();
        if (m_pos >= m_length || m_data[m_pos] != u':') {
            return false;
        }
        ++m_pos;
        // Assigning through the index operator: a later equal key replaces
        // the earlier value.
        if (!_parseValue(object[std::move(key)], depth)) {
            return false;
        }
        _skipSpace();
        if (m_pos >= m_length) {
            return false;
        }
        // Takes the separator and steps past it at once, so the next round begins after the comma
        // and a closing brace is already consumed.
        char16_t c = m_data[m_pos++];
        if (c == u'}') {
            break;
        }
        if (c != u',') {
            return false;
        }
    }
    out = std::move(object);
    return true;
}

bool JsonParser::_parseWord(Any& out) {
    const char16_t* p = m_data + m_pos;
    const int left = m_length - m_pos;
    auto matches = [&](const char16_t* word, int n) {
        // Checking the length first keeps the comparison inside the text when it ends early, as in
        // "tru".
        if (left < n) {
            return false;
        }
        for (int i = 0; i < n; ++i) {
            if (p[i] != word[i]) {
                return false;
            }
        }
        // The cursor moves only on a full match, so the next word is tried from the same place.
        m_pos += n;
        return true;
    };
    if (matches(u"true", 4)) {
        out = true;
        return true;
    }
    if (matches(u"false", 5)) {
        out = false;
        return true;
    }
    if (matches(u"null", 4)) {
        // An empty Any is the value of null, so the return value, not the content, tells success
        // from failure.
        out = Any();
        return true;
    }
    return false;
}

} // namespace qk::core
