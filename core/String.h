#pragma once

#include <string_view>

// Complete here so that callers of toBinary() need nothing more.
#include "core/Binary.h"

namespace qk::core {

class DateTime;

// A growable run of UTF-16 code units, always followed by a zero unit that the
// length does not count, so data() can go to anything that wants a
// NUL-terminated text. Lengths, positions and indices count units; surrogate
// pairs get no special treatment.
//
// Buffers hold 32, 64, 128... units (capacity one less) and only grow; clear()
// keeps the buffer and only shrinkToFit() gives memory back. Empty Strings
// share one read-only zero unit and allocate nothing. Out-of-range positions
// and counts are clamped; only checked unit access throws
// (OutOfRangeException) and growth throws std::bad_alloc past 2^29 - 1 units,
// leaving the String unchanged.
//
// No lock of its own: one thread changes a String at a time. Empty Strings may
// be made, copied and destroyed on any thread.
class String {
public:
    // Usable from other translation units' static initialisers: it is
    // constant-initialised and owns no buffer.
    static const String EMPTY;

    constexpr String() noexcept : m_data(const_cast<char16_t*>(&s_zero)), m_capacity(0), m_length(0) {}
    // A NUL-terminated text; null gives an empty String.
    String(const char16_t* text);
    String(std::u16string_view text);
    // n units from p; null p or n <= 0 gives an empty String.
    String(const char16_t* p, int n);
    // count copies of ch; count < 1 gives an empty String.
    String(int count, char16_t ch);
    String(const char16_t* first, const char16_t* last);
    // The units that s.substring(pos, n) gives.
    String(const String& s, int pos, int n);
    String(const String& other);
    String(String&& other) noexcept;
    ~String();

    // Nothing happens on self-assignment.
    String& operator=(const String& other);
    // Exchanges with the source, whose destruction frees the old buffer.
    String& operator=(String&& other) noexcept;
    String& operator=(const char16_t* text);

    int length() const { return m_length; }
    int capacity() const { return m_capacity; }
    bool isEmpty() const { return m_length == 0; }
    // The units, followed by the zero unit. An empty String may point at the
    // shared read-only unit: write through data() only below length().
    const char16_t* data() const { return m_data; }
    char16_t* data() { return m_data; }

    // Checked access: an index outside [0, length) throws
    // OutOfRangeException(index, length).
    char16_t operator[](int index) const;
    char16_t& operator[](int index);

    // Every form may take a part of this String's own buffer.
    // Null p or n <= 0 only clears.
    void assign(const char16_t* p, int n);
    void assign(const char16_t* first, const char16_t* last);
    // Clears, then count copies of ch.
    void assign(int count, char16_t ch);
    // pos clamped to [0, s.length], n < 0 counts as 0, n clamped to the rest.
    void assign(const String& s, int pos, int n);

    void swap(String& other) noexcept;
    // Length 0; the buffer stays for reuse.
    void clear();
    void reserve(int n);
    // Reserves n and sets the length; units between the old and the new
    // length are undefined (callers fill them).
    void setLength(int n);
    // Length becomes max(n, 0); added units are fill.
    void resize(int n, char16_t fill);
    // Gives memory back when the buffer is larger than the length needs.
    void shrinkToFit();

    // Unit indices; -1 when absent. An empty text is found at 0 (at from for
    // the from form, at length for lastIndexOf).
    int indexOf(const String& text) const;
    // from < 0 or from > length - text.length gives -1.
    int indexOf(const String& text, int from) const;
    int lastIndexOf(const String& text) const;
    // The last index at or below min(from, length - text.length); -1 when
    // from < 0.
    int lastIndexOf(const String& text, int from) const;
    int indexOf(char16_t ch) const;
    // Searches [from, length); -1 when from is outside [0, length).
    int indexOf(char16_t ch, int from) const;
    int lastIndexOf(char16_t ch) const;

    // Copying cuts. When the separator is absent: the "Before" forms and the
    // "Last" forms give the whole String, substringAfter gives an empty one.
    // An empty text: substringBefore gives empty, substringAfter everything.
    String substringBefore(const String& text) const;
    String substringAfter(const String& text) const;
    String substringBefore(char16_t ch) const;
    String substringAfter(char16_t ch) const;
    String substringBeforeLast(char16_t ch) const;
    String substringAfterLast(char16_t ch) const;
    String substringBeforeLast(const String& text) const;
    String substringAfterLast(const String& text) const;
    // Clamped as in assign(s, pos, n).
    String substring(int pos, int n) const;
    // The first / last min(n, length) units; n <= 0 gives an empty String.
    String left(int n) const;
    String right(int n) const;

    // Cuts in place. The forms differ on purpose when the separator is
    // absent, and path code relies on it: keepBefore(ch|text) and
    // keepAfterLast(ch|text) leave the String unchanged, keepBeforeLast(ch|text)
    // and keepAfter(ch|text) clear it.
    void keepBefore(char16_t ch);
    void keepBefore(const String& text);
    void keepBeforeLast(char16_t ch);
    void keepBeforeLast(const String& text);
    void keepAfter(char16_t ch);
    void keepAfter(const String& text);
    void keepAfterLast(char16_t ch);
    void keepAfterLast(const String& text);

    // White space is exactly the units 9-13 and 32.
    void trim();
    void trimLeft();
    void trimRight();
    // Whole runs of ch.
    void trim(char16_t ch);
    void trimLeft(char16_t ch);
    void trimRight(char16_t ch);
    // Copies of text, one after another; trimming by the String itself empties
    // it, an empty text removes nothing.
    void trim(const String& text);
    void trimLeft(const String& text);
    void trimRight(const String& text);

    void append(const String& s);
    void append(const char16_t* text);
    // Inline: text is often built a unit at a time.
    void append(char16_t ch) {
        if (m_length < m_capacity) {
            m_data[m_length++] = ch;
            m_data[m_length] = 0;
        } else {
            _appendGrowing(ch);
        }
    }
    // Null p or n <= 0 does nothing.
    void append(const char16_t* p, int n);
    // count < 1 does nothing.
    void append(int count, char16_t ch);
    String& operator+=(const String& s);
    String& operator+=(const char16_t* text);
    String& operator+=(char16_t ch);

    // pos >= length or n < 0 does nothing; pos < 0 counts as 0; n is clamped.
    void erase(int pos, int n);
    // pos >= length appends; pos < 0 counts as 0; a String may insert itself.
    void insert(int pos, const String& s);
    // erase(pos, n), then insert(pos, text).
    void replace(int pos, int n, const String& text);
    void replace(char16_t from, char16_t to);
    // Left to right without overlap; the replacement is never searched again;
    // an empty from does nothing.
    void replaceAll(const String& from, const String& to);
    void removeAll(const String& text);

    // ASCII only: no other unit changes.
    String toLower() const;
    String toUpper() const;

    // Decimal reading as the C library's wcstol: leading white space, an
    // optional sign, digits up to the first other unit; 0 without digits.
    // Out-of-range values clamp to the type's limits (toByte and toShort keep
    // the low bits of the int). Independent of the locale.
    int toInt() const;
    long long toLong() const;
    signed char toByte() const;
    short toShort() const;
    // As the C library's wcstod in the "C" locale; 0 without a number.
    double toDouble() const;
    // True exactly when toLower() is "true"; no trimming.
    bool toBool() const;
    DateTime toDateTime() const;

    // UTF-8 bytes, without a byte-order mark; a lone surrogate becomes U+FFFD.
    // Stops at the first zero unit.
    Binary toBinary() const;
    void toBinary(Binary* out) const;
    // Bytes in the OEM code page (the user's locale charset); a character the
    // charset lacks becomes "?".
    Binary toOemBinary() const;
    void toOemBinary(Binary* out) const;

private:
    // The one shared zero unit of every String without a buffer; never
    // written, never freed.
    static constexpr char16_t s_zero = 0;

    bool _isShared() const { return m_data == &s_zero; }
    // Grows the buffer for a need of n units, keeping the content.
    void _reallocate(int n);
    void _release() noexcept;
    bool _inside(const char16_t* p) const;
    // Room for n more units past the length, growing by the growth rule.
    void _grow(int more);
    void _appendGrowing(char16_t ch);

    char16_t* m_data;
    int m_capacity;
    int m_length;
};

bool operator==(const String& a, const String& b);
bool operator!=(const String& a, const String& b);
// The key order of every String-keyed container: the common prefix compared
// as UTF-16LE bytes (per unit the low byte, then the high byte), then the
// shorter first. Not the numeric order of the units.
bool operator<(const String& a, const String& b);
bool operator>(const String& a, const String& b);
bool operator<=(const String& a, const String& b);
bool operator>=(const String& a, const String& b);

String operator+(const String& a, const String& b);
String operator+(const String& a, const char16_t* b);
String operator+(const char16_t* a, const String& b);

} // namespace qk::core
