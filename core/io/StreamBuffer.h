#pragma once

#include "core/Binary.h"

namespace qk::core {

// Bounded first-in first-out byte buffer for received bytes and outgoing
// requests. Reads only advance a read position; the consumed bytes are removed
// when a write needs their room or when everything has been read. Memory above
// the keep capacity is given back at those moments.
// Not locked: one channel owns it and uses it on its own thread.
class StreamBuffer {
public:
    // limit: the most bytes held unread plus the bytes being written.
    // keepCapacity: the byte capacity the buffer may keep after compaction.
    // Negative values count as 0.
    StreamBuffer(int limit, int keepCapacity);

    // Unread bytes.
    int length() const { return m_buf.length() - m_readPos; }
    bool isEmpty() const { return length() == 0; }
    // First unread byte; valid until the next change of the buffer.
    const char* data() const;

    // False (nothing stored) when the unread bytes plus the new ones would pass the limit.
    bool write(const Binary& buffer);
    // The same for count bytes at data.
    bool write(const char* data, int count);
    // out receives the first min(n, length()) unread bytes; nothing is consumed.
    // False for n < 0, a null out, or (for n > 0) nothing unread; n = 0 clears out.
    bool peek(Binary* out, int n) const;
    // peek, then skip on success.
    bool read(Binary* out, int n);
    // Consumes n bytes; n at or above length() empties the buffer.
    void skip(int n);
    // Takes back the last n bytes written; n at or above length() empties the buffer.
    void unwrite(int n);
    void clear();

private:
    void _dropAll();
    void _compact();

    int m_limit;
    int m_keepCapacity;
    int m_readPos; // index in m_buf of the first unread byte
    Binary m_buf;  // consumed bytes, then the unread ones
};

} // namespace qk::core
