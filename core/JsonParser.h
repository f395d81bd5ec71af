#pragma once

#include <string>

#include "core/Any.h"

namespace qk::core {

// Reads one JSON value from a text into an Any: integers in the smallest of
// signed char, short, int and long long that holds them, numbers with '.' or
// 'e' as double, strings as String, arrays as Array<Any>, objects as
// Dictionary<Any> (a later duplicate key replaces the earlier value). Text
// after the value is not examined. One parser serves one thread.
class JsonParser {
public:
    // Containers nest at most this deep; a deeper document fails to read
    // instead of exhausting the stack.
    static constexpr int MAX_DEPTH = 512;

    JsonParser() = default;
    JsonParser(const JsonParser&) = delete;
    JsonParser& operator=(const JsonParser&) = delete;
    virtual ~JsonParser() { reset(); }

    // Copies the text in and marks the parser started; false when it already is.
    bool begin(const String& text);
    // Reads the value. On success *out is replaced by it; on failure (not
    // started, null out, empty or malformed text) *out is left as it was.
    bool parse(Any* out);
    // Frees the text and marks the parser not started.
    void reset();
    bool isStarted() const { return m_started; }

private:
    friend class JSON;

    // begin() without the copy, for a caller whose text outlives the parse.
    bool _beginView(const String& text);
    bool _parseValue(Any& out, int depth);
    bool _parseString(String& out);
    void _parseNumber(Any& out);
    bool _parseArray(Any& out, int depth);
    bool _parseObject(Any& out, int depth);
    bool _parseWord(Any& out);
    void _skipSpace();
    double _toDouble(const char16_t* first, const char16_t* last);

    String m_text;
    // The units being read: m_text's, or the caller's after _beginView.
    const char16_t* m_data = nullptr;
    int m_length = 0;
    int m_pos = 0;
    bool m_started = false;
    // Reused across values: the units of a number that the fast reader leaves
    // to Double::parse, and the units of a string with escapes.
    String m_numberBuffer;
    std::u16string m_unescaped;
};

} // namespace qk::core
