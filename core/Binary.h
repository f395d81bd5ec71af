#pragma once

namespace qk::core {

class String;

// A growable run of bytes, always followed by a zero byte that the length does
// not count, so the data of a Binary made from text is a C string. The byte
// twin of String: the same growth rule (buffers of 32, 64, 128... bytes,
// capacity one less), the same clamping, and no allocation while empty (empty
// values share one read-only zero byte).
//
// No lock of its own: one thread changes a Binary at a time. Empty values may
// be made, copied and destroyed on any thread.
class Binary {
public:
    // Usable from other translation units' static initialisers: it is
    // constant-initialised and owns no buffer.
    static const Binary EMPTY;

    constexpr Binary() noexcept : m_data(const_cast<char*>(&s_zero)), m_capacity(0), m_length(0) {}
    // Null data or length <= 0 gives an empty Binary.
    Binary(const void* data, int length);
    // The bytes of a NUL-terminated C string, without the terminator.
    Binary(const char* text);
    // count copies of fill; count < 1 gives an empty Binary.
    Binary(int count, char fill);
    Binary(const char* first, const char* last);
    // The bytes that source.substring(pos, n) gives.
    Binary(const Binary& source, int pos, int n);
    Binary(const Binary& other);
    Binary(Binary&& other) noexcept;
    ~Binary();

    // Nothing happens on self-assignment.
    Binary& operator=(const Binary& other);
    // Exchanges with the source, whose destruction frees the old buffer.
    Binary& operator=(Binary&& other) noexcept;

    int length() const { return m_length; }
    int capacity() const { return m_capacity; }
    bool isEmpty() const { return m_length == 0; }
    // The bytes, followed by the zero byte. An empty Binary may point at the
    // shared read-only byte: write through data() only below length().
    const char* data() const { return m_data; }
    char* data() { return m_data; }

    // Checked access: an index outside [0, length) throws
    // OutOfRangeException(index, length).
    char operator[](int index) const;
    char& operator[](int index);

    // Storage. Growth past 2^30 - 1 bytes throws std::bad_alloc and leaves the
    // Binary unchanged.
    void reserve(int n);
    // Length 0; the buffer stays for reuse.
    void clear();
    void swap(Binary& other) noexcept;
    // Reserves n and sets the length; bytes between the old and the new length
    // are undefined (callers fill them).
    void setLength(int n);
    // Length becomes max(n, 0); added bytes are fill.
    void resize(int n, char fill);
    // Gives memory back when the buffer is larger than the length needs.
    void shrinkToFit();

    // A source inside the own buffer is copied first, so every form may take
    // a part of this Binary.
    void assign(const void* data, int length);
    void assign(int count, char fill);
    void assign(const Binary& source, int pos, int n);
    void assign(const char* first, const char* last);

    void append(const Binary& bytes);
    void append(const char* text);
    void append(char byte);
    // Null data or length <= 0 does nothing.
    void append(const void* data, int length);
    Binary& operator+=(const Binary& bytes);
    Binary& operator+=(char byte);

    // pos >= length or n < 0 does nothing; pos < 0 counts as 0; n is clamped.
    void erase(int pos, int n);
    // pos >= length appends; pos < 0 counts as 0; a Binary may insert itself.
    void insert(int pos, const Binary& bytes);
    // Left to right without overlap; the replacement is never searched again;
    // an empty from does nothing.
    void replaceAll(const Binary& from, const Binary& to);
    void removeAll(const Binary& bytes);

    // pos clamped to [0, length], n < 0 counts as 0, n clamped to the rest.
    Binary substring(int pos, int n) const;
    Binary left(int n) const;
    Binary right(int n) const;

    // Offsets of a byte sequence: an empty sequence gives 0 (or from, or the
    // length for lastIndexOf); -1 when absent.
    int indexOf(const Binary& bytes) const;
    int indexOf(const Binary& bytes, int from) const;
    int lastIndexOf(const Binary& bytes) const;
    int lastIndexOf(const Binary& bytes, int from) const;
    // Offsets of one byte; -1 when absent or from is outside [0, length).
    int indexOf(char byte) const;
    int indexOf(char byte, int from) const;
    int lastIndexOf(char byte) const;
    int lastIndexOf(char byte, int from) const;

    // Copies all bytes when destination is not null and capacity >= length;
    // otherwise copies nothing and returns false.
    bool copyTo(void* destination, int capacity) const;

    // UTF-8 decoding: a leading byte-order mark is skipped, bad sequences
    // become U+FFFD, the conversion stops at the first zero byte.
    String toString() const;
    void toString(String* out) const;
    // Decoding from the ANSI code page (the user's locale charset); no
    // byte-order mark handling; stops at the first zero byte.
    String toAnsiString() const;
    void toAnsiString(String* out) const;

private:
    // The one shared zero byte of every Binary without a buffer; never
    // written, never freed.
    static constexpr char s_zero = 0;

    bool _isShared() const { return m_data == &s_zero; }
    // Grows the buffer for a need of n bytes, keeping the content.
    void _reallocate(int n);
    void _release() noexcept;
    bool _inside(const void* p) const;

    char* m_data;
    int m_capacity;
    int m_length;
};

bool operator==(const Binary& a, const Binary& b);
bool operator!=(const Binary& a, const Binary& b);
// memcmp order of the common prefix, then the shorter first.
bool operator<(const Binary& a, const Binary& b);
bool operator>(const Binary& a, const Binary& b);
bool operator<=(const Binary& a, const Binary& b);
bool operator>=(const Binary& a, const Binary& b);

Binary operator+(const Binary& a, const Binary& b);
Binary operator+(const Binary& a, const char* b);
Binary operator+(const char* a, const Binary& b);

} // namespace qk::core
