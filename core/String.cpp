/*
 * Keeps UTF-16 text in one malloc'ed buffer closed by a zero unit that m_capacity does not count.
 * A String without a buffer points at the shared unit s_zero, which must be neither freed nor
 * written, so the code asks _isShared before doing either. Growth ends in _reallocate, which picks
 * the block size and throws std::bad_alloc from LIMIT on. The substring family returns copies,
 * while the keep, trim and erase methods edit in place and keep the buffer. Growing may move the
 * buffer, so pointers into it do not outlast such a call.
 */
#include "core/String.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "core/Binary.h"
#include "core/DateTime.h"
#include "core/Double.h"
#include "core/Exception.h"
#include "core/Integer.h"
#include "core/Long.h"
#include "core/platform/CodePage.h"

namespace qk::core {

namespace {

// A need of this many units or more is refused: the buffer would pass 2^29
// units (1 GiB).
constexpr int LIMIT = 1 << 29;

// The result may equal length, which stands for the empty tail at the terminator.
int clampPos(int pos, int length) {
    return pos < 0 ? 0 : (pos > length ? length : pos);
}

int textLength(const char16_t* text) {
    if (text == nullptr) {
        return 0;
    }
    const char16_t* p = text;
    while (*p != 0) {
        ++p;
    }
    return static_cast<int>(p - text);
}

bool isWhiteSpace(char16_t ch) {
    return ch == 32 || (ch >= 9 && ch <= 13);
}

bool sameUnits(const char16_t* a, const char16_t* b, int n) {
    return n <= 0 || std::memcmp(a, b, static_cast<std::size_t>(n) * sizeof(char16_t)) == 0;
}

// The String order compares units as their UTF-16LE bytes: low byte first.
unsigned orderKey(char16_t ch) {
    // Swapping the bytes makes an integer comparison act like a byte-wise one: U+0100 becomes
    // 0x0001 and sorts before "A", which becomes 0x4100.
    return static_cast<unsigned>((ch & 0xFF) << 8) | static_cast<unsigned>(ch >> 8);
}

} // namespace

// constinit has the compiler set this up before any code runs, so static initialisers elsewhere
// can already use it.
constinit const String String::EMPTY;

String::String(const char16_t* text) : String() {
    append(text, textLength(text));
}

String::String(std::u16string_view text) : String() {
    // Tested as size_t, before the cast to int could drop high bits.
    if (text.size() >= static_cast<std::size_t>(LIMIT)) {
        throw std::bad_alloc();
    }
    append(text.data(), static_cast<int>(text.size()));
}

String::String(const char16_t* p, int n) : String() {
    append(p, n);
}

String::String(int count, char16_t ch) : String() {
    append(count, ch);
}

String::String(const char16_t* first, const char16_t* last) : String() {
    assign(first, last);
}

String::String(const String& s, int pos, int n) : String() {
    assign(s, pos, n);
}

// The buffer is sized for the length of other, not for its capacity, so a copy does not inherit
// spare room.
String::String(const String& other) : String() {
    append(other.m_data, other.m_length);
}

String::String(String&& other) noexcept : String() {
    // This object is still empty here, so the swap leaves other empty and nothing is allocated.
    swap(other);
}

String::~String() {
    _release();
}

String& String::operator=(const String& other) {
    // assign would cope with its own units by way of a temporary copy; the test saves that copy.
    if (this != &other) {
        assign(other.m_data, other.m_length);
    }
    return *this;
}

String& String::operator=(String&& other) noexcept {
    // An exchange, not a release: other ends up with the old buffer and frees it when it is
    // destroyed or reused.
    swap(other);
    return *this;
}

String& String::operator=(const char16_t* text) {
    assign(text, textLength(text));
    return *this;
}

char16_t String::operator[](int index) const {
    // The terminator's index, m_length, is refused too.
    if (index < 0 || index >= m_length) {
        throw OutOfRangeException(index, m_length);
    }
    return m_data[index];
}

char16_t& String::operator[](int index) {
    if (index < 0 || index >= m_length) {
        throw OutOfRangeException(index, m_length);
    }
    return m_data[index];
}

// ---- storage ----

void String::_release() noexcept {
    if (!_isShared()) {
        std::free(m_data);
    }
    // The const_cast is only for the member's type. With a capacity of 0, an append has to
    // reallocate before it writes a unit.
    m_data = const_cast<char16_t*>(&s_zero);
    m_capacity = 0;
    m_length = 0;
}

bool String::_inside(const char16_t* p) const {
    // Compared as integers: pointers into different objects have no order.
    auto address = reinterpret_cast<std::uintptr_t>(p);
    auto begin = reinterpret_cast<std::uintptr_t>(m_data);
    // The buffer has m_capacity + 1 units, so this is the address of the last one, and the test
    // below includes it.
    auto end = begin + static_cast<std::uintptr_t>(m_capacity) * sizeof(char16_t);
    return !_isShared() && address >= begin && address <= end;
}

void String::_reallocate(int n) {
    if (n < 0 || n >= LIMIT) {
        throw std::bad_alloc();
    }
    // The extra unit is for the terminator. n = 31 takes 32 units and n = 32 takes 64, giving
    // capacities of 31 and 63. Powers of two keep the number of reallocations small when text is
    // appended piece by piece.
    std::size_t units = n <= 31 ? 32 : std::bit_ceil(static_cast<std::size_t>(n) + 1);
    char16_t* buffer;
    if (_isShared()) {
        buffer = static_cast<char16_t*>(std::malloc(units * sizeof(char16_t)));
        if (buffer == nullptr) {
            throw std::bad_alloc();
        }
        // malloc leaves the block unset. The length is still 0 in this state, so this zero makes
        // it a valid empty text.
        buffer[0] = 0;
    } else {
        // realloc keeps the units and may grow large buffers in place; on
        // failure the old buffer is untouched.
        buffer = static_cast<char16_t*>(std::realloc(m_data, units * sizeof(char16_t)));
        if (buffer == nullptr) {
            throw std::bad_alloc();
        }
    }
    m_data = buffer;
    m_capacity = static_cast<int>(units - 1);
}

void String::_grow(int more) {
    // Written as a subtraction because m_length + more could overflow an int. A sum of exactly
    // LIMIT passes here and is refused by _reallocate.
    if (more > LIMIT - m_length) {
        throw std::bad_alloc();
    }
    reserve(m_length + more);
}

void String::reserve(int n) {
    if (m_capacity < n) {
        _reallocate(n);
    }
}

void String::clear() {
    m_length = 0;
    // The buffer is kept for reuse; the shared unit is const and must not be written.
    if (!_isShared()) {
        m_data[0] = 0;
    }
}

void String::swap(String& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_length, other.m_length);
}

void String::setLength(int n) {
    if (n < 0) {
        n = 0;
    }
    // Growing does not set the units between the old length and n; the caller has to fill them, as
    // resize does.
    reserve(n);
    m_length = n;
    // Still shared after the reserve only when n is 0, and then the shared unit already ends the
    // text.
    if (!_isShared()) {
        m_data[n] = 0;
    }
}

void String::resize(int n, char16_t fill) {
    if (n < 0) {
        n = 0;
    }
    int old = m_length;
    setLength(n);
    // Does nothing when the text shrinks or keeps its length.
    for (int i = old; i < n; ++i) {
        m_data[i] = fill;
    }
}

void String::shrinkToFit() {
    // The block size _reallocate would choose for this length. Capacity is one less than the
    // block, so a capacity below need means the block is already the smallest. With length 10,
    // need is 32: a capacity of 31 stays, one of 63 is replaced.
    int need = m_length + 1 <= 32 ? 32 : static_cast<int>(std::bit_ceil(static_cast<unsigned>(m_length) + 1));
    if (m_capacity < need) {
        return;
    }
    String copy(m_data, m_length);
    swap(copy);
}

void String::assign(const char16_t* p, int n) {
    if (p == nullptr || n <= 0) {
        clear();
        return;
    }
    // The source may be part of this text, as when a String is assigned its own substring. It is
    // copied out first because memcpy must not be given overlapping ranges.
    if (_inside(p)) {
        String copy(p, n);
        swap(copy);
        return;
    }
    if (m_capacity < n) {
        // A fresh buffer first: on std::bad_alloc the content is unchanged,
        // and the old units need no copy.
        String fresh;
        fresh._reallocate(n);
        swap(fresh);
    }
    std::memcpy(m_data, p, static_cast<std::size_t>(n) * sizeof(char16_t));
    m_length = n;
    m_data[n] = 0;
}

void String::assign(const char16_t* first, const char16_t* last) {
    if (first == nullptr || last == nullptr || last <= first) {
        clear();
        return;
    }
    std::ptrdiff_t n = last - first;
    // Checked before the cast to int, which could otherwise turn a huge distance into a small one.
    if (n >= LIMIT) {
        throw std::bad_alloc();
    }
    assign(first, static_cast<int>(n));
}

void String::assign(int count, char16_t ch) {
    if (count > m_capacity) {
        // Built apart, so that a refused size leaves the content unchanged.
        String fresh(count, ch);
        swap(fresh);
        return;
    }
    clear();
    append(count, ch);
}

void String::assign(const String& s, int pos, int n) {
    // A negative pos moves to 0 without shortening n.
    pos = clampPos(pos, s.m_length);
    if (n < 0) {
        n = 0;
    }
    // Compared with the units left, since pos + n could overflow when a caller passes a very large
    // n. Length 5, pos 3 and n 9 give n = 2.
    if (n > s.m_length - pos) {
        n = s.m_length - pos;
    }
    assign(s.m_data + pos, n);
}

// ---- search ----

int String::indexOf(const String& text) const {
    return indexOf(text, 0);
}

int String::indexOf(const String& text, int from) const {
    int t = text.m_length;
    // When text is longer than this String the right side is negative, so every from fails. An
    // empty text is found at from itself, up to and including m_length.
    if (from < 0 || from > m_length - t) {
        return -1;
    }
    if (t == 0) {
        return from;
    }
    std::u16string_view self(m_data, static_cast<std::size_t>(m_length));
    std::size_t i = self.find(std::u16string_view(text.m_data, static_cast<std::size_t>(t)),
                              static_cast<std::size_t>(from));
    return i == std::u16string_view::npos ? -1 : static_cast<int>(i);
}

int String::lastIndexOf(const String& text) const {
    return lastIndexOf(text, m_length);
}

int String::lastIndexOf(const String& text, int from) const {
    if (from < 0) {
        return -1;
    }
    int t = text.m_length;
    // The last place where text still fits. Looking for "ab" in "abab" from 3 starts at 2 and hits
    // there; from 1 it goes back to 0.
    int start = from < m_length - t ? from : m_length - t;
    if (start < 0) {
        return -1;
    }
    if (t == 0) {
        return start;
    }
    for (int i = start; i >= 0; --i) {
        // Comparing the first unit here spares most positions the memcmp call.
        if (m_data[i] == text.m_data[0] && sameUnits(m_data + i, text.m_data, t)) {
            return i;
        }
    }
    return -1;
}

int String::indexOf(char16_t ch) const {
    return indexOf(ch, 0);
}

int String::indexOf(char16_t ch, int from) const {
    if (from < 0 || from >= m_length) {
        return -1;
    }
    for (int i = from; i < m_length; ++i) {
        if (m_data[i] == ch) {
            return i;
        }
    }
    return -1;
}

int String::lastIndexOf(char16_t ch) const {
    for (int i = m_length - 1; i >= 0; --i) {
        if (m_data[i] == ch) {
            return i;
        }
    }
    return -1;
}

// ---- copying cuts ----

String String::substringBefore(const String& text) const {
    int i = indexOf(text);
    // Without a match the "before" cut returns the whole text and the "after" cut an empty one.
    // The two cuts at the last match both return the whole text.
    return i < 0 ? *this : left(i);
}

String String::substringAfter(const String& text) const {
    int i = indexOf(text);
    // m_length is simply a count that is large enough; assign reduces it to the units left. For
    // "k=v" cut at "=", substring(2, 3) copies one unit.
    return i < 0 ? String() : substring(i + text.m_length, m_length);
}

String String::substringBefore(char16_t ch) const {
    int i = indexOf(ch);
    return i < 0 ? *this : left(i);
}

String String::substringAfter(char16_t ch) const {
    int i = indexOf(ch);
    return i < 0 ? String() : substring(i + 1, m_length);
}

String String::substringBeforeLast(char16_t ch) const {
    int i = lastIndexOf(ch);
    return i < 0 ? *this : left(i);
}

String String::substringAfterLast(char16_t ch) const {
    int i = lastIndexOf(ch);
    return i < 0 ? *this : substring(i + 1, m_length);
}

String String::substringBeforeLast(const String& text) const {
    int i = lastIndexOf(text);
    return i < 0 ? *this : left(i);
}

String String::substringAfterLast(const String& text) const {
    int i = lastIndexOf(text);
    return i < 0 ? *this : substring(i + text.m_length, m_length);
}

String String::substring(int pos, int n) const {
    return String(*this, pos, n);
}

String String::left(int n) const {
    if (n <= 0) {
        return String();
    }
    return String(m_data, n < m_length ? n : m_length);
}

String String::right(int n) const {
    if (n <= 0) {
        return String();
    }
    if (n > m_length) {
        n = m_length;
    }
    return String(m_data + (m_length - n), n);
}

// ---- cuts in place ----

void String::keepBefore(char16_t ch) {
    int i = indexOf(ch);
    if (i >= 0) {
        setLength(i);
    }
}

void String::keepBefore(const String& text) {
    int i = indexOf(text);
    if (i >= 0) {
        setLength(i);
    }
}

void String::keepBeforeLast(char16_t ch) {
    int i = lastIndexOf(ch);
    if (i < 0) {
        // Without a match nothing is kept, whereas substringBeforeLast returns the whole text
        // then.
        clear();
    } else {
        setLength(i);
    }
}

void String::keepBeforeLast(const String& text) {
    int i = lastIndexOf(text);
    if (i < 0) {
        clear();
    } else {
        setLength(i);
    }
}

void String::keepAfter(char16_t ch) {
    int i = indexOf(ch);
    if (i < 0) {
        // Same rule as substringAfter: no match leaves an empty text.
        clear();
    } else {
        erase(0, i + 1);
    }
}

void String::keepAfter(const String& text) {
    int i = indexOf(text);
    if (i < 0) {
        clear();
    } else {
        erase(0, i + text.m_length);
    }
}

void String::keepAfterLast(char16_t ch) {
    int i = lastIndexOf(ch);
    // Without a match the text stays whole, as in substringAfterLast.
    if (i >= 0) {
        erase(0, i + 1);
    }
}

void String::keepAfterLast(const String& text) {
    int i = lastIndexOf(text);
    if (i >= 0) {
        erase(0, i + text.m_length);
    }
}

// ---- trimming ----

void String::trim() {
    // The right end goes first, so the move in trimLeft has fewer units to shift.
    trimRight();
    trimLeft();
}

void String::trimLeft() {
    int i = 0;
    while (i < m_length && isWhiteSpace(m_data[i])) {
        ++i;
    }
    erase(0, i);
}

void String::trimRight() {
    int end = m_length;
    while (end > 0 && isWhiteSpace(m_data[end - 1])) {
        --end;
    }
    setLength(end);
}

void String::trim(char16_t ch) {
    trimRight(ch);
    trimLeft(ch);
}

void String::trimLeft(char16_t ch) {
    int i = 0;
    while (i < m_length && m_data[i] == ch) {
        ++i;
    }
    erase(0, i);
}

void String::trimRight(char16_t ch) {
    int end = m_length;
    while (end > 0 && m_data[end - 1] == ch) {
        --end;
    }
    setLength(end);
}

void String::trim(const String& text) {
    trimRight(text);
    trimLeft(text);
}

void String::trimLeft(const String& text) {
    if (&text == this) {
        clear();
        return;
    }
    int t = text.m_length;
    // An empty text matches everywhere and would never advance start, so the loop below would not
    // end.
    if (t == 0) {
        return;
    }
    int start = 0;
    // Whole copies are counted first and removed in one move: "ababc" trimmed of "ab" reaches
    // start = 4 and leaves "c".
    while (m_length - start >= t && sameUnits(m_data + start, text.m_data, t)) {
        start += t;
    }
    erase(0, start);
}

void String::trimRight(const String& text) {
    if (&text == this) {
        clear();
        return;
    }
    int t = text.m_length;
    if (t == 0) {
        return;
    }
    int end = m_length;
    // end >= t keeps the comparison from reading before the buffer; a partial copy at the front
    // stays.
    while (end >= t && sameUnits(m_data + end - t, text.m_data, t)) {
        end -= t;
    }
    setLength(end);
}

// ---- editing ----

void String::append(const String& s) {
    append(s.m_data, s.m_length);
}

void String::append(const char16_t* text) {
    append(text, textLength(text));
}

void String::_appendGrowing(char16_t ch) {
    // Asks for one unit, but _reallocate rounds up, so a run of single appends seldom gets here
    // with a full buffer.
    _grow(1);
    m_data[m_length++] = ch;
    m_data[m_length] = 0;
}

void String::append(const char16_t* p, int n) {
    if (p == nullptr || n <= 0) {
        return;
    }
    if (_inside(p)) {
        // Growing may move the buffer the source lies in.
        std::ptrdiff_t offset = p - m_data;
        _grow(n);
        p = m_data + offset;
    } else {
        _grow(n);
    }
    // memmove, because a source inside this buffer may reach into the spare units being written.
    std::memmove(m_data + m_length, p, static_cast<std::size_t>(n) * sizeof(char16_t));
    m_length += n;
    m_data[m_length] = 0;
}

void String::append(int count, char16_t ch) {
    if (count < 1) {
        return;
    }
    _grow(count);
    for (int i = 0; i < count; ++i) {
        m_data[m_length + i] = ch;
    }
    m_length += count;
    m_data[m_length] = 0;
}

String& String::operator+=(const String& s) {
    append(s);
    return *this;
}

String& String::operator+=(const char16_t* text) {
    append(text);
    return *this;
}

String& String::operator+=(char16_t ch) {
    append(ch);
    return *this;
}

void String::erase(int pos, int n) {
    // A negative n removes nothing, while a negative pos counts as 0 with n unchanged.
    if (pos >= m_length || n < 0) {
        return;
    }
    if (pos < 0) {
        pos = 0;
    }
    if (n > m_length - pos) {
        n = m_length - pos;
    }
    if (n == 0) {
        return;
    }
    // The extra unit carries the terminator along. erase(1, 2) on "abcdef" moves "def" and its
    // zero, four units, to index 1 and leaves "adef".
    std::memmove(m_data + pos, m_data + pos + n,
                 (static_cast<std::size_t>(m_length - pos - n) + 1) * sizeof(char16_t));
    m_length -= n;
}

void String::insert(int pos, const String& s) {
    // Opening the gap would shift the very units to be inserted, so they are copied first.
    if (&s == this) {
        String copy(s);
        insert(pos, copy);
        return;
    }
    if (pos < 0) {
        pos = 0;
    }
    if (pos >= m_length) {
        append(s);
        return;
    }
    int n = s.m_length;
    if (n == 0) {
        return;
    }
    // May move m_data, so the addresses below are worked out afterwards. s is another object and
    // its units stay where they are.
    _grow(n);
    // Opens the gap from pos on, terminator included: inserting "XY" at 1 into "abc" moves "bc"
    // and its zero to index 3.
    std::memmove(m_data + pos + n, m_data + pos,
                 (static_cast<std::size_t>(m_length - pos) + 1) * sizeof(char16_t));
    std::memcpy(m_data + pos, s.m_data, static_cast<std::size_t>(n) * sizeof(char16_t));
    m_length += n;
}

void String::replace(int pos, int n, const String& text) {
    if (&text == this) {
        // The erase would change the replacement before it is inserted.
        String copy(text);
        replace(pos, n, copy);
        return;
    }
    // When erase has nothing to remove, the insert still happens: n = 0 is a plain insertion, and
    // a pos past the end appends.
    erase(pos, n);
    insert(pos, text);
}

void String::replace(char16_t from, char16_t to) {
    for (int i = 0; i < m_length; ++i) {
        if (m_data[i] == from) {
            m_data[i] = to;
        }
    }
}

void String::replaceAll(const String& from, const String& to) {
    int f = from.m_length;
    if (f == 0) {
        return;
    }
    int i = indexOf(from);
    if (i < 0) {
        return;
    }
    // This text stays untouched until the final swap, so from and to may be this same String, and
    // a std::bad_alloc on the way changes nothing.
    String result;
    int done = 0;
    while (i >= 0) {
        result.append(m_data + done, i - done);
        result.append(to);
        done = i + f;
        // The search goes on behind the match in the old text, so inserted units are not matched
        // again. Replacing "a" by "aa" in "aaa" therefore ends, with six units; replacing "aa" by
        // "b" gives "ba".
        i = indexOf(from, done);
    }
    result.append(m_data + done, m_length - done);
    swap(result);
}

void String::removeAll(const String& text) {
    replaceAll(text, String());
}

// ---- case and conversions ----

String String::toLower() const {
    String copy(*this);
    for (int i = 0; i < copy.m_length; ++i) {
        char16_t ch = copy.m_data[i];
        // Only the 26 ASCII letters change; accented and other letters pass through, whatever the
        // locale.
        if (ch >= u'A' && ch <= u'Z') {
            copy.m_data[i] = static_cast<char16_t>(ch + 32);
        }
    }
    return copy;
}

String String::toUpper() const {
    String copy(*this);
    for (int i = 0; i < copy.m_length; ++i) {
        char16_t ch = copy.m_data[i];
        if (ch >= u'a' && ch <= u'z') {
            copy.m_data[i] = static_cast<char16_t>(ch - 32);
        }
    }
    return copy;
}

int String::toInt() const {
    return Integer::parse(*this);
}

long long String::toLong() const {
    return Long::parse(*this);
}

signed char String::toByte() const {
    // Keeps the low 8 bits without a range check: "300" gives 44.
    return static_cast<signed char>(toInt());
}

short String::toShort() const {
    // Keeps the low 16 bits: "70000" gives 4464.
    return static_cast<short>(toInt());
}

double String::toDouble() const {
    return Double::parse(*this);
}

DateTime String::toDateTime() const {
    return DateTime(*this);
}

bool String::toBool() const {
    static constexpr char16_t TRUE_TEXT[] = u"true";
    // Only the word itself counts, in either case of its letters; "1" and " true" are false.
    if (m_length != 4) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        char16_t ch = m_data[i];
        if (ch >= u'A' && ch <= u'Z') {
            ch = static_cast<char16_t>(ch + 32);
        }
        if (ch != TRUE_TEXT[i]) {
            return false;
        }
    }
    return true;
}

namespace {

// The shape every encoding shares: sized to the worst case (bytesPerUnit a
// unit, plus the terminator), converted up to the first zero unit, trimmed to
// the count; a converter failure leaves out empty.
void encodeInto(platform::CodePage codePage, int bytesPerUnit, const char16_t* units, int length,
                Binary* out) {
    if (length == 0) {
        out->clear();
        return;
    }
    out->setLength(length * bytesPerUnit + 1);
    int n = platform::wideCharToMultiByte(codePage, units, length, out->data(), out->length() + 1);
    // The count includes the closing zero, so n = 3 leaves a length of 2.
    n > 0 ? out->setLength(n - 1) : out->clear();
}

} // namespace

Binary String::toBinary() const {
    Binary out;
    toBinary(&out);
    return out;
}

void String::toBinary(Binary* out) const {
    // Three bytes a unit is the UTF-8 worst case (a pair of surrogates makes
    // four bytes out of two units).
    if (out != nullptr) {
        encodeInto(platform::CodePage::UTF8, 3, m_data, m_length, out);
    }
}

Binary String::toOemBinary() const {
    Binary out;
    toOemBinary(&out);
    return out;
}

void String::toOemBinary(Binary* out) const {
    if (out != nullptr) {
        encodeInto(platform::CodePage::OEM, 4, m_data, m_length, out);
    }
}

// ---- operators ----

bool operator==(const String& a, const String& b) {
    // The lengths are compared first, so the unit comparison stays within both texts.
    return a.length() == b.length() && sameUnits(a.data(), b.data(), a.length());
}

bool operator!=(const String& a, const String& b) {
    return !(a == b);
}

bool operator<(const String& a, const String& b) {
    int n = a.length() < b.length() ? a.length() : b.length();
    const char16_t* p = a.data();
    const char16_t* q = b.data();
    for (int i = 0; i < n; ++i) {
        if (p[i] != q[i]) {
            // The first differing unit decides. If none differs, the shorter text comes first:
            // "ab" is before "abc".
            return orderKey(p[i]) < orderKey(q[i]);
        }
    }
    return a.length() < b.length();
}

bool operator>(const String& a, const String& b) {
    return b < a;
}

bool operator<=(const String& a, const String& b) {
    // Derived from operator<, like the other orderings, so that they all agree when orderKey
    // changes.
    return !(b < a);
}

bool operator>=(const String& a, const String& b) {
    return !(a < b);
}

String operator+(const String& a, const String& b) {
    String result;
    // One reservation serves both appends. Each length is below 2^29, so the sum fits an int, and
    // reserve refuses a total of LIMIT or more.
    result.reserve(a.length() + b.length());
    result.append(a);
    result.append(b);
    return result;
}

String operator+(const String& a, const char16_t* b) {
    // Measured once for both the reservation and the append; a null b counts as empty.
    int n = textLength(b);
    String result;
    result.reserve(a.length() + n);
    result.append(a);
    result.append(b, n);
    return result;
}

String operator+(const char16_t* a, const String& b) {
    int n = textLength(a);
    String result;
    result.reserve(n + b.length());
    result.append(a, n);
    result.append(b);
    return result;
}

} // namespace qk::core
