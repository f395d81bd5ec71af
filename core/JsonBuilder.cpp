#include "core/JsonBuilder.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

namespace qk::core {

// Writes straight into the output String's buffer, which it grows by
// doubling, and sets the String's length once when it is done.
class JsonBuilder::Writer {
public:
    Writer(String* out, bool pretty, int& indent) : m_out(out), m_pretty(pretty), m_indent(indent) {
        out->clear();
        m_buffer = out->data();
        m_capacity = out->capacity();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    // Sets the output's length to what was written.
    ~Writer() { m_out->setLength(m_size); }

    void value(const Any& value) {
        switch (value.kind()) {
        case Any::Kind::EMPTY:
            _ascii("null", 4);
            break;
        case Any::Kind::BOOL:
            if (value.held<bool>()) {
                _ascii("true", 4);
            } else {
                _ascii("false", 5);
            }
            break;
        case Any::Kind::BYTE:
            _integer(value.held<signed char>());
            break;
        case Any::Kind::SHORT:
            _integer(value.held<short>());
            break;
        case Any::Kind::INT:
            _integer(value.held<int>());
            break;
        case Any::Kind::LONG:
            _integer(value.held<long long>());
            break;
        case Any::Kind::DOUBLE:
            _double(value.held<double>());
            break;
        case Any::Kind::STRING:
            string(value.held<String>());
            break;
        case Any::Kind::BINARY:
            // Bytes have no JSON form; a fixed placeholder stands for them.
            _ascii("\"<BINARY>\"", 10);
            break;
        case Any::Kind::ARRAY:
            array(value.held<Array<Any>>());
            break;
        case Any::Kind::OBJECT:
            object(value.held<Dictionary<Any>>());
            break;
        }
    }

    void array(const Array<Any>& array) {
        _put(u'[');
        if (!array.isEmpty()) {
            ++m_indent;
            _newline();
            const Any* items = array.data();
            const int count = array.count();
            for (int i = 0; i < count; ++i) {
                if (i > 0) {
                    _put(u',');
                    _newline();
                }
                // The holder two items ahead, and the first entry of the
                // next item when it is an object (its holder came in already).
                if (i + 2 < count) {
                    items[i + 2].prefetch();
                }
                if (i + 1 < count && items[i + 1].kind() == Any::Kind::OBJECT) {
                    const Dictionary<Any>& next = items[i + 1].held<Dictionary<Any>>();
                    if (!next.isEmpty()) {
                        __builtin_prefetch(&*next.begin());
                    }
                }
                value(items[i]);
            }
            --m_indent;
        }
        _newline();
        _put(u']');
    }

    void object(const Dictionary<Any>& object) {
        _put(u'{');
        if (!object.isEmpty()) {
            ++m_indent;
            _newline();
            // Each entry's key, value and text lie in separate blocks: asking
            // for the next entry's while writing this one hides the wait.
            auto end = object.end();
            auto next = object.begin();
            for (auto it = object.begin(); it != end;) {
                if (next == it) {
                    next = std::next(it);
                }
                // Two entries ahead: the walk to the one after next starts
                // now and overlaps with writing this entry.
                auto ahead = next != end ? std::next(next) : end;
                if (ahead != end) {
                    __builtin_prefetch(ahead->first.data());
                    ahead->second.prefetch();
                }
                if (next != end) {
                    __builtin_prefetch(next->first.data());
                    next->second.prefetch();
                }
                string(it->first);
                _put(u':');
                value(it->second);
                if (next != end) {
                    _put(u',');
                    _newline();
                }
                it = next;
                next = ahead;
            }
            --m_indent;
        }
        _newline();
        _put(u'}');
    }

    // Quotes and escapes: backslash, quote and the five named control units;
    // every other unit below 32 as \u00XX so the output stays JSON. Non-ASCII
    // units are written as they are.
    void string(const String& text) {
        _put(u'"');
        const char16_t* p = text.data();
        const char16_t* end = p + text.length();
        const char16_t* run = p;
        for (;;) {
            while (end - p >= 4 && _plain4(p)) {
                p += 4;
            }
            if (p == end) {
                break;
            }
            char16_t c = *p++;
            if (c >= 32 && c != u'"' && c != u'\\') {
                continue;
            }
            _append(run, p - 1);
            run = p;
            _escape(c);
        }
        _append(run, end);
        _put(u'"');
    }

private:
    void _newline() {
        if (!m_pretty) {
            return;
        }
        char16_t* p = _room(2 + m_indent);
        *p++ = u'\r';
        *p++ = u'\n';
        for (int i = 0; i < m_indent; ++i) {
            *p++ = u'\t';
        }
        m_size += 2 + m_indent;
    }

    void _put(char16_t unit) {
        *_room(1) = unit;
        ++m_size;
    }

    void _append(const char16_t* first, const char16_t* last) {
        int n = static_cast<int>(last - first);
        if (n == 0) {
            return;
        }
        std::memcpy(_room(n), first, static_cast<size_t>(n) * sizeof(char16_t));
        m_size += n;
    }

    void _ascii(const char* text, int n) {
        char16_t* p = _room(n);
        for (int i = 0; i < n; ++i) {
            p[i] = static_cast<unsigned char>(text[i]);
        }
        m_size += n;
    }

    // Room for n more units at the end of the output.
    char16_t* _room(int n) {
        if (m_capacity - m_size < n) {
            int want = m_size + n;
            if (want < 2 * m_capacity) {
                want = 2 * m_capacity;
            }
            if (want < 4095) {
                want = 4095;
            }
            m_out->setLength(m_size);
            m_out->reserve(want);
            m_buffer = m_out->data();
            m_capacity = m_out->capacity();
        }
        return m_buffer + m_size;
    }

    // Whether none of the four units at p needs an escape: lane tests on one
    // 64-bit word (a lane below 32, or equal to a quote or a backslash).
    static bool _plain4(const char16_t* p) {
        constexpr std::uint64_t ONES = 0x0001000100010001ULL;
        constexpr std::uint64_t HIGHS = 0x8000800080008000ULL;
        std::uint64_t x;
        std::memcpy(&x, p, sizeof(x));
        auto below = [](std::uint64_t v, std::uint64_t n) { return (v - n * ONES) & ~v & HIGHS; };
        return (below(x, 32) | below(x ^ (u'"' * ONES), 1) | below(x ^ (u'\\' * ONES), 1)) == 0;
    }

    void _escape(char16_t c) {
        char16_t* p = _room(6);
        p[0] = u'\\';
        int n = 2;
        switch (c) {
        case u'"':
            p[1] = u'"';
            break;
        case u'\\':
            p[1] = u'\\';
            break;
        case 13:
            p[1] = u'r';
            break;
        case 10:
            p[1] = u'n';
            break;
        case 12:
            p[1] = u'f';
            break;
        case 8:
            p[1] = u'b';
            break;
        case 9:
            p[1] = u't';
            break;
        default: {
            static const char16_t HEX[] = u"0123456789abcdef";
            p[1] = u'u';
            p[2] = u'0';
            p[3] = u'0';
            p[4] = HEX[c >> 4];
            p[5] = HEX[c & 15];
            n = 6;
            break;
        }
        }
        m_size += n;
    }

    void _integer(long long value) {
        char buffer[24];
        auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
        _ascii(buffer, static_cast<int>(result.ptr - buffer));
    }

    // The "%.15lg" form. A non-finite value has no JSON form and is written
    // as null.
    void _double(double value) {
        if (!std::isfinite(value)) {
            _ascii("null", 4);
            return;
        }
        char buffer[32];
        auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 15);
        _ascii(buffer, static_cast<int>(result.ptr - buffer));
    }

    String* m_out;
    bool m_pretty;
    int& m_indent;
    // m_out's buffer; its length is set once writing ends.
    char16_t* m_buffer;
    int m_size = 0;
    int m_capacity;
};

bool JsonBuilder::begin(bool pretty) {
    if (m_started) {
        return false;
    }
    m_pretty = pretty;
    m_indent = 0;
    m_started = true;
    return true;
}

void JsonBuilder::reset() {
    m_indent = 0;
    m_pretty = false;
    m_started = false;
}

bool JsonBuilder::write(const Dictionary<Any>& object, String* out) {
    if (out == nullptr || !m_started) {
        return false;
    }
    {
        Writer writer(out, m_pretty, m_indent);
        writer.object(object);
    }
    m_indent = 0;
    return true;
}

bool JsonBuilder::write(const Array<Any>& array, String* out) {
    if (out == nullptr || !m_started) {
        return false;
    }
    {
        Writer writer(out, m_pretty, m_indent);
        writer.array(array);
    }
    m_indent = 0;
    return true;
}

bool JsonBuilder::write(const Any& value, String* out) {
    if (out == nullptr || !m_started) {
        return false;
    }
    {
        Writer writer(out, m_pretty, m_indent);
        writer.value(value);
    }
    m_indent = 0;
    return true;
}

} // namespace qk::core
