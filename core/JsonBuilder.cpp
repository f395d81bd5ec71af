#include "core/JsonBuilder.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

namespace qk::core {

// Collects the text in a plain unit buffer, which grows geometrically, and
// hands it to the output String once at the end.
class JsonBuilder::Writer {
public:
    Writer(bool pretty, int& indent) : m_pretty(pretty), m_indent(indent) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { std::free(m_buffer); }

    void value(const Any& value) {
        switch (value.kind()) {
        case Any::Kind::EMPTY:
            _ascii("null", 4);
            break;
        case Any::Kind::BOOL:
            if (value.held<bool>())
                _ascii("true", 4);
            else
                _ascii("false", 5);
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
                if (i + 1 < count)
                    items[i + 1].prefetch();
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
            for (auto it = object.begin(); it != end;) {
                auto next = std::next(it);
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
        for (; p < end; ++p) {
            char16_t c = *p;
            if (c >= 32 && c != u'"' && c != u'\\')
                continue;
            _append(run, p);
            run = p + 1;
            _put(u'\\');
            switch (c) {
            case u'"':
                _put(u'"');
                break;
            case u'\\':
                _put(u'\\');
                break;
            case 13:
                _put(u'r');
                break;
            case 10:
                _put(u'n');
                break;
            case 12:
                _put(u'f');
                break;
            case 8:
                _put(u'b');
                break;
            case 9:
                _put(u't');
                break;
            default: {
                static const char16_t HEX[] = u"0123456789abcdef";
                const char16_t escape[] = {u'u', u'0', u'0', HEX[c >> 4], HEX[c & 15]};
                _append(escape, escape + 5);
                break;
            }
            }
        }
        _append(run, end);
        _put(u'"');
    }

    String text() const { return String(m_buffer, static_cast<int>(m_size)); }

private:
    void _newline() {
        if (!m_pretty)
            return;
        char16_t* p = _room(2 + static_cast<size_t>(m_indent));
        *p++ = u'\r';
        *p++ = u'\n';
        for (int i = 0; i < m_indent; ++i)
            *p++ = u'\t';
        m_size += 2 + static_cast<size_t>(m_indent);
    }

    void _put(char16_t unit) {
        *_room(1) = unit;
        ++m_size;
    }

    void _append(const char16_t* first, const char16_t* last) {
        size_t n = static_cast<size_t>(last - first);
        if (n == 0)
            return;
        std::memcpy(_room(n), first, n * sizeof(char16_t));
        m_size += n;
    }

    void _ascii(const char* text, int n) {
        char16_t* p = _room(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            p[i] = static_cast<unsigned char>(text[i]);
        m_size += static_cast<size_t>(n);
    }

    // Room for n more units at the end of the buffer.
    char16_t* _room(size_t n) {
        if (m_capacity - m_size < n) {
            size_t capacity = m_capacity < 4096 ? 4096 : m_capacity;
            while (capacity - m_size < n)
                capacity *= 2;
            void* grown = std::realloc(m_buffer, capacity * sizeof(char16_t));
            if (grown == nullptr)
                throw std::bad_alloc();
            m_buffer = static_cast<char16_t*>(grown);
            m_capacity = capacity;
        }
        return m_buffer + m_size;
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

    bool m_pretty;
    int& m_indent;
    char16_t* m_buffer = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

bool JsonBuilder::begin(bool pretty) {
    if (m_started)
        return false;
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
    if (out == nullptr || !m_started)
        return false;
    Writer writer(m_pretty, m_indent);
    writer.object(object);
    m_indent = 0;
    *out = writer.text();
    return true;
}

bool JsonBuilder::write(const Array<Any>& array, String* out) {
    if (out == nullptr || !m_started)
        return false;
    Writer writer(m_pretty, m_indent);
    writer.array(array);
    m_indent = 0;
    *out = writer.text();
    return true;
}

bool JsonBuilder::write(const Any& value, String* out) {
    if (out == nullptr || !m_started)
        return false;
    Writer writer(m_pretty, m_indent);
    writer.value(value);
    m_indent = 0;
    *out = writer.text();
    return true;
}

} // namespace qk::core
