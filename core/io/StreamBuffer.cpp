/*
 * Keeps the unread bytes as the tail of one Binary, from m_readPos to its end. Writes append to
 * it, reads move m_readPos forward and unwrite cuts the end. The consumed front goes when a write
 * needs its room or nothing is left unread.
 */
#include "core/io/StreamBuffer.h"

#include <algorithm>

#include "core/Assert.h"

namespace qk::core {

StreamBuffer::StreamBuffer(int limit, int keepCapacity)
    : m_limit(std::max(limit, 0)), m_keepCapacity(std::max(keepCapacity, 0)), m_readPos(0) {}

const char* StreamBuffer::data() const {
    return reinterpret_cast<const char*>(m_buf.data()) + m_readPos;
}

bool StreamBuffer::write(const Binary& buffer) {
    return write(buffer.data(), buffer.length());
}

bool StreamBuffer::write(const char* data, int count) {
    // Binary lengths stay below 2^30, so these sums cannot overflow an int.
    if (count < 0 || length() + count > m_limit) {
        return false;
    }
    // Consumed bytes still take room: with limit 100, 90 stored and 60 of them read, a write of 20
    // fits beside the 30 unread but not the 90 stored, so the front is removed first.
    if (m_buf.length() + count > m_limit) {
        _compact();
        QK_ASSERT(m_buf.length() + count <= m_limit);
    }
    m_buf.append(data, count);
    return true;
}

bool StreamBuffer::peek(Binary* out, int n) const {
    if (n < 0 || out == nullptr) {
        return false;
    }
    if (n == 0) {
        out->clear();
        return true;
    }
    if (isEmpty()) {
        return false;
    }
    out->assign(data(), std::min(n, length()));
    return true;
}

bool StreamBuffer::read(Binary* out, int n) {
    if (!peek(out, n)) {
        return false;
    }
    // n may exceed what peek copied; peek then gave every unread byte, and skip empties the
    // buffer.
    skip(n);
    return true;
}

void StreamBuffer::skip(int n) {
    if (n <= 0) {
        return;
    }
    if (n < length()) {
        m_readPos += n;
        return;
    }
    _dropAll();
}

void StreamBuffer::unwrite(int n) {
    if (n <= 0) {
        return;
    }
    if (n < length()) {
        // n is below length() here, so the cut stays behind m_readPos.
        m_buf.resize(m_buf.length() - n, 0);
        return;
    }
    _dropAll();
}

void StreamBuffer::clear() {
    _dropAll();
}

void StreamBuffer::_dropAll() {
    m_buf.clear();
    // Reset before _compact, which then moves no bytes and only gives back memory above the keep
    // capacity.
    m_readPos = 0;
    _compact();
}

void StreamBuffer::_compact() {
    if (m_readPos > 0) {
        if (m_keepCapacity < m_buf.capacity()) {
            // A large buffer is replaced by one sized for the unread bytes.
            m_buf = Binary(data(), length());
        } else {
            m_buf.erase(0, m_readPos);
        }
        m_readPos = 0;
    }
    if (m_keepCapacity < m_buf.capacity()) {
        m_buf.shrinkToFit();
    }
}

} // namespace qk::core
