/*
 * Implements a growable byte string that keeps a zero byte after its content, so the data can also
 * be read as a C string. An empty object without a buffer points at one shared static zero byte,
 * which must be neither written nor freed; hence the _isShared() tests. Growth goes through
 * _reallocate(), and most editing comes down to assign() and append(), which also accept a source
 * inside the object's own buffer. Edits that rebuild the content work in a separate object and
 * swap it in, so a failed allocation leaves the old content. Text decoding goes through the
 * platform's code page conversion.
 */
#include "core/Binary.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "core/Exception.h"
#include "core/String.h"
#include "core/platform/CodePage.h"

namespace qk::core {

namespace {

// A need of this many bytes or more is refused: the buffer would pass 2^30.
constexpr int LIMIT = 1 << 30;

int clampPos(int pos, int length) {
    return pos < 0 ? 0 : (pos > length ? length : pos);
}

} // namespace

// constinit makes the compiler insist on constant initialisation, so static initialisers in other
// translation units can already use it.
constinit const Binary Binary::EMPTY;

// Delegating to the default constructor sets up the empty state that append() needs, and the
// destructor runs should append() throw. Null data or a length of 0 or less gives an empty object.
Binary::Binary(const void* data, int length) : Binary() {
    append(data, length);
}

Binary::Binary(const char* text) : Binary() {
    append(text);
}

Binary::Binary(int count, char fill) : Binary() {
    assign(count, fill);
}

Binary::Binary(const char* first, const char* last) : Binary() {
    assign(first, last);
}

Binary::Binary(const Binary& source, int pos, int n) : Binary() {
    assign(source, pos, n);
}

Binary::Binary(const Binary& other) : Binary() {
    append(other.m_data, other.m_length);
}

Binary::Binary(Binary&& other) noexcept : Binary() {
    swap(other);
}

Binary::~Binary() {
    _release();
}

Binary& Binary::operator=(const Binary& other) {
    if (this != &other) {
        assign(other.m_data, other.m_length);
    }
    return *this;
}

// The source receives this object's old buffer, which lives on until the source is changed or
// destroyed. Moving an object onto itself changes nothing.
Binary& Binary::operator=(Binary&& other) noexcept {
    swap(other);
    return *this;
}

char Binary::operator[](int index) const {
    if (index < 0 || index >= m_length) {
        throw OutOfRangeException(index, m_length);
    }
    return m_data[index];
}

char& Binary::operator[](int index) {
    if (index < 0 || index >= m_length) {
        throw OutOfRangeException(index, m_length);
    }
    return m_data[index];
}

// Leaves the object in the valid empty state, not with a dangling pointer.
void Binary::_release() noexcept {
    if (!_isShared()) {
        std::free(m_data);
    }
    m_data = const_cast<char*>(&s_zero);
    m_capacity = 0;
    m_length = 0;
}

// The upper bound is inclusive because the buffer has m_capacity + 1 bytes, the last one for the
// terminator.
bool Binary::_inside(const void* p) const {
    // Compared as integers: pointers into different objects have no order.
    auto address = reinterpret_cast<std::uintptr_t>(p);
    auto begin = reinterpret_cast<std::uintptr_t>(m_data);
    return !_isShared() && address >= begin && address <= begin + static_cast<std::uintptr_t>(m_capacity);
}

// Makes room for n bytes plus the terminator, rounded up to a power of two and at least 32: n = 31
// gives 32 bytes and capacity 31, n = 32 gives 64 bytes and capacity 63. n must not be below
// m_length, since the whole content is copied. Pointers into the old buffer are invalid
// afterwards.
void Binary::_reallocate(int n) {
    if (n < 0 || n >= LIMIT) {
        throw std::bad_alloc();
    }
    std::size_t bytes = n + 1 <= 32 ? 32 : std::bit_ceil(static_cast<std::size_t>(n) + 1);
    char* buffer = static_cast<char*>(std::malloc(bytes));
    if (buffer == nullptr) {
        throw std::bad_alloc();
    }
    if (!_isShared()) {
        std::memcpy(buffer, m_data, static_cast<std::size_t>(m_length) + 1);
        std::free(m_data);
    } else {
        buffer[0] = 0;
    }
    m_data = buffer;
    m_capacity = static_cast<int>(bytes - 1);
}

void Binary::reserve(int n) {
    if (m_capacity < n) {
        _reallocate(n);
    }
}

// Keeps the buffer, so refilling up to the old capacity needs no allocation.
void Binary::clear() {
    m_length = 0;
    if (!_isShared()) {
        m_data[0] = 0;
    }
}

void Binary::swap(Binary& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_length, other.m_length);
}

// Bytes gained by growing are not initialised; the caller has to fill them, as resize() does. A
// length of 0 on an object without a buffer allocates nothing.
void Binary::setLength(int n) {
    if (n < 0) {
        n = 0;
    }
    reserve(n);
    m_length = n;
    if (!_isShared()) {
        m_data[n] = 0;
    }
}

void Binary::resize(int n, char fill) {
    if (n < 0) {
        n = 0;
    }
    int old = m_length;
    setLength(n);
    if (n > old) {
        std::memset(m_data + old, static_cast<unsigned char>(fill), static_cast<std::size_t>(n - old));
    }
}

// need is a buffer size while m_capacity is one less than its buffer, so a buffer that already
// fits compares as smaller and stays. With length 10 and capacity 127, need is 32 and the copy
// ends up with capacity 31. A cleared object gives its buffer back entirely, because an empty copy
// allocates none.
void Binary::shrinkToFit() {
    int need = m_length + 1 < 32 ? 32 : static_cast<int>(std::bit_ceil(static_cast<unsigned>(m_length) + 1));
    if (m_capacity < need) {
        return;
    }
    Binary copy(m_data, m_length);
    swap(copy);
}

void Binary::assign(const void* data, int length) {
    if (data == nullptr || length <= 0) {
        clear();
        return;
    }
    // The bytes are copied out first: clearing or overwriting this buffer in place could destroy
    // the source.
    if (_inside(data)) {
        Binary copy(data, length);
        swap(copy);
        return;
    }
    if (m_capacity < length) {
        // A fresh buffer first: on std::bad_alloc the content is unchanged,
        // and the old bytes need no copy.
        Binary fresh;
        fresh._reallocate(length);
        swap(fresh);
    }
    std::memcpy(m_data, data, static_cast<std::size_t>(length));
    m_length = length;
    m_data[length] = 0;
}

void Binary::assign(int count, char fill) {
    if (count > m_capacity) {
        // Built apart, so that a refused size leaves the content unchanged.
        Binary fresh;
        fresh.resize(count, fill);
        swap(fresh);
        return;
    }
    // Emptied first so that resize() counts every byte as new and fills it; otherwise the old
    // bytes would remain. A negative count leaves the object empty.
    clear();
    resize(count, fill);
}

// The range is cut to the source: with 10 bytes, pos 8 and n 5 take the last 2. A negative pos
// becomes 0 without shortening n. The source may be this object, as assign() below handles
// overlapping data.
void Binary::assign(const Binary& source, int pos, int n) {
    pos = clampPos(pos, source.m_length);
    if (n < 0) {
        n = 0;
    }
    if (n > source.m_length - pos) {
        n = source.m_length - pos;
    }
    assign(source.m_data + pos, n);
}

void Binary::assign(const char* first, const char* last) {
    if (first == nullptr || last <= first) {
        clear();
        return;
    }
    // Tested before the cast, since a pointer difference can be too large for an int.
    if (last - first >= LIMIT) {
        throw std::bad_alloc();
    }
    assign(first, static_cast<int>(last - first));
}

void Binary::append(const Binary& bytes) {
    append(bytes.m_data, bytes.m_length);
}

void Binary::append(const char* text) {
    if (text != nullptr) {
        std::size_t n = std::strlen(text);
        if (n >= static_cast<std::size_t>(LIMIT)) {
            throw std::bad_alloc();
        }
        append(text, static_cast<int>(n));
    }
}

void Binary::append(char byte) {
    // Also true for an object without a buffer (0 == 0), so the shared zero byte is not written
    // to.
    if (m_length == m_capacity) {
        _reallocate(m_length + 1);
    }
    m_data[m_length++] = byte;
    m_data[m_length] = 0;
}

void Binary::append(const void* data, int length) {
    if (data == nullptr || length <= 0) {
        return;
    }
    // Written as a subtraction because m_length + length could overflow an int before it was
    // compared.
    if (length >= LIMIT - m_length) {
        throw std::bad_alloc();
    }
    int total = m_length + length;
    if (total > m_capacity) {
        if (_inside(data)) {
            // The source moves with the buffer: keep its offset.
            std::ptrdiff_t offset = static_cast<const char*>(data) - m_data;
            _reallocate(total);
            data = m_data + offset;
        } else {
            _reallocate(total);
        }
    }
    // memmove, because a source in this buffer may reach into the destination.
    std::memmove(m_data + m_length, data, static_cast<std::size_t>(length));
    m_length = total;
    m_data[total] = 0;
}

Binary& Binary::operator+=(const Binary& bytes) {
    append(bytes);
    return *this;
}

Binary& Binary::operator+=(char byte) {
    append(byte);
    return *this;
}

void Binary::erase(int pos, int n) {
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
    // The extra byte carries the terminator along: erasing 2 bytes at 1 from "abcdef" moves 4
    // bytes, "def" and the zero, and leaves "adef".
    std::memmove(m_data + pos, m_data + pos + n, static_cast<std::size_t>(m_length - pos - n) + 1);
    m_length -= n;
}

void Binary::insert(int pos, const Binary& bytes) {
    if (bytes.m_length == 0) {
        return;
    }
    if (pos >= m_length) {
        append(bytes);
        return;
    }
    if (pos < 0) {
        pos = 0;
    }
    // Built apart, so bytes may be this very object. Both lengths are below 2^30, so their sum
    // still fits an int, and reserve() refuses it if it is too large.
    Binary result;
    result.reserve(m_length + bytes.m_length);
    result.append(m_data, pos);
    result.append(bytes);
    result.append(m_data + pos, m_length - pos);
    swap(result);
}

// One pass over the old content; replacements are not searched again. Replacing "aa" by "b" in
// "aaa" matches at 0, resumes at 2 and gives "ba". Without a match nothing is allocated.
void Binary::replaceAll(const Binary& from, const Binary& to) {
    if (from.m_length == 0) {
        return;
    }
    int found = indexOf(from);
    if (found < 0) {
        return;
    }
    Binary result;
    int done = 0;
    while (found >= 0) {
        result.append(m_data + done, found - done);
        result.append(to);
        done = found + from.m_length;
        found = indexOf(from, done);
    }
    result.append(m_data + done, m_length - done);
    swap(result);
}

// Bytes that come together through a removal are not matched: removing "ab" from "aabb" leaves
// "ab".
void Binary::removeAll(const Binary& bytes) {
    replaceAll(bytes, Binary());
}

Binary Binary::substring(int pos, int n) const {
    return Binary(*this, pos, n);
}

Binary Binary::left(int n) const {
    if (n <= 0) {
        return Binary();
    }
    return Binary(m_data, n < m_length ? n : m_length);
}

Binary Binary::right(int n) const {
    if (n <= 0) {
        return Binary();
    }
    if (n > m_length) {
        n = m_length;
    }
    return Binary(m_data + m_length - n, n);
}

int Binary::indexOf(const Binary& bytes) const {
    return indexOf(bytes, 0);
}

int Binary::indexOf(const Binary& bytes, int from) const {
    // Also covers a sought sequence longer than the content, as the difference is then negative.
    // An empty sequence is found at from itself, even at the very end.
    if (from < 0 || from > m_length - bytes.m_length) {
        return -1;
    }
    if (bytes.m_length == 0) {
        return from;
    }
    const char* end = m_data + m_length - bytes.m_length;
    for (const char* p = m_data + from; p <= end; ++p) {
        // memchr jumps to the next possible first byte. end is the last start at which the whole
        // sequence fits, so the memcmp below stays within the content.
        p = static_cast<const char*>(std::memchr(p, bytes.m_data[0], static_cast<std::size_t>(end - p) + 1));
        if (p == nullptr) {
            return -1;
        }
        if (std::memcmp(p, bytes.m_data, static_cast<std::size_t>(bytes.m_length)) == 0) {
            return static_cast<int>(p - m_data);
        }
    }
    return -1;
}

int Binary::lastIndexOf(const Binary& bytes) const {
    return lastIndexOf(bytes, m_length);
}

// from is the highest start index allowed and is lowered to the last one that fits. A sequence
// longer than the content makes start negative and skips the loop; an empty one matches at start.
int Binary::lastIndexOf(const Binary& bytes, int from) const {
    if (from < 0) {
        return -1;
    }
    int start = m_length - bytes.m_length;
    if (from < start) {
        start = from;
    }
    for (int i = start; i >= 0; --i) {
        if (std::memcmp(m_data + i, bytes.m_data, static_cast<std::size_t>(bytes.m_length)) == 0) {
            return i;
        }
    }
    return -1;
}

int Binary::indexOf(char byte) const {
    return indexOf(byte, 0);
}

int Binary::indexOf(char byte, int from) const {
    if (from < 0 || from >= m_length) {
        return -1;
    }
    const void* p = std::memchr(m_data + from, byte, static_cast<std::size_t>(m_length - from));
    return p == nullptr ? -1 : static_cast<int>(static_cast<const char*>(p) - m_data);
}

int Binary::lastIndexOf(char byte) const {
    return lastIndexOf(byte, m_length - 1);
}

// Unlike the sequence form, a from past the last byte gives -1 and is not lowered. Searching empty
// content arrives here with -1 and finds nothing.
int Binary::lastIndexOf(char byte, int from) const {
    if (from < 0 || from >= m_length) {
        return -1;
    }
    for (int i = from; i >= 0; --i) {
        if (m_data[i] == byte) {
            return i;
        }
    }
    return -1;
}

// All or nothing: a destination that is too small is left untouched. The terminator is not copied,
// so the caller must take the size from length().
bool Binary::copyTo(void* destination, int capacity) const {
    if (destination == nullptr || capacity < m_length) {
        return false;
    }
    if (m_length > 0) {
        std::memcpy(destination, m_data, static_cast<std::size_t>(m_length));
    }
    return true;
}

namespace {

// The shape every decoding shares: sized to the worst case (one unit a byte,
// plus the terminator), converted as a C string, trimmed to the count.
void decodeInto(platform::CodePage codePage, const char* bytes, int length, String* out) {
    if (length == 0) {
        out->clear();
        return;
    }
    out->setLength(length + 1);
    // The extra 2 are the spare unit from setLength() and the text's own terminator slot. The
    // count returned is treated as including a terminator, so 6 leaves 5 units; 0 leaves the text
    // empty.
    int count = platform::multiByteToWideChar(codePage, bytes, length, out->data(), length + 2);
    if (count == 0) {
        out->clear();
    } else {
        out->setLength(count - 1);
    }
}

} // namespace

String Binary::toString() const {
    String text;
    toString(&text);
    return text;
}

void Binary::toString(String* out) const {
    if (out == nullptr) {
        return;
    }
    // A UTF-8 byte-order mark is not part of the text.
    bool mark = m_length >= 3 && m_data[0] == '\xEF' && m_data[1] == '\xBB' && m_data[2] == '\xBF';
    int skip = mark ? 3 : 0;
    decodeInto(platform::CodePage::UTF8, m_data + skip, m_length - skip, out);
}

String Binary::toAnsiString() const {
    String text;
    toAnsiString(&text);
    return text;
}

void Binary::toAnsiString(String* out) const {
    if (out != nullptr) {
        decodeInto(platform::CodePage::ANSI, m_data, m_length, out);
    }
}

bool operator==(const Binary& a, const Binary& b) {
    return a.length() == b.length() &&
           (a.length() == 0 || std::memcmp(a.data(), b.data(), static_cast<std::size_t>(a.length())) == 0);
}

bool operator!=(const Binary& a, const Binary& b) {
    return !(a == b);
}

// memcmp orders bytes as unsigned, so 0x80 sorts after 0x7F even where char is signed. When the
// common part is equal the shorter comes first: "ab" before "abc". The other orderings are derived
// from this one.
bool operator<(const Binary& a, const Binary& b) {
    int common = a.length() < b.length() ? a.length() : b.length();
    int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), static_cast<std::size_t>(common));
    return order != 0 ? order < 0 : a.length() < b.length();
}

bool operator>(const Binary& a, const Binary& b) {
    return b < a;
}

bool operator<=(const Binary& a, const Binary& b) {
    return !(b < a);
}

bool operator>=(const Binary& a, const Binary& b) {
    return !(a < b);
}

Binary operator+(const Binary& a, const Binary& b) {
    Binary result;
    result.reserve(a.length() + b.length());
    result.append(a);
    result.append(b);
    return result;
}

// The 32 is just a first allowance for the text; append() measures it and grows the buffer when it
// is longer. A null text adds nothing.
Binary operator+(const Binary& a, const char* b) {
    Binary result;
    result.reserve(a.length() + 32);
    result.append(a);
    result.append(b);
    return result;
}

Binary operator+(const char* a, const Binary& b) {
    Binary result;
    result.reserve(b.length() + 32);
    result.append(a);
    result.append(b);
    return result;
}

} // namespace qk::core
