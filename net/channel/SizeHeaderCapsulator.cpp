/*
 * Reads and writes length-prefixed frames on a borrowed stream buffer. Reading inspects the header
 * in place and consumes nothing until the whole frame is buffered, so a caller can retry once more
 * bytes arrive.
 */
#include "net/channel/SizeHeaderCapsulator.h"

#include <cstdint>

#include "core/Assert.h"
#include "core/Binary.h"
#include "core/io/StreamBuffer.h"

namespace qk::net {

using core::Binary;

SizeHeaderCapsulator::SizeHeaderCapsulator(core::StreamBuffer* buffer) : m_sb(buffer) {}

bool SizeHeaderCapsulator::_header(int* value) const {
    if (m_sb->length() < HEADER_SIZE) {
        return false;
    }
    *value = readHeader(m_sb->data());
    return true;
}

bool SizeHeaderCapsulator::hasBrokenHeader() const {
    int size = 0;
    return _header(&size) && size < HEADER_SIZE;
}

bool SizeHeaderCapsulator::readPacket(Binary* out) {
    int size = 0;
    if (!_header(&size) || size < HEADER_SIZE) {
        return false;
    }
    // size >= 4 and length() >= 4 here, so neither difference can overflow.
    int payload = size - HEADER_SIZE;
    // A header of 10 announces 6 payload bytes; with 9 bytes buffered only 5 follow the header, so
    // the frame waits.
    if (m_sb->length() - HEADER_SIZE < payload) {
        return false;
    }
    m_sb->skip(HEADER_SIZE);
    Binary* pbuffer = out;
    QK_ASSERT(m_sb->read(pbuffer, payload));
    QK_ASSERT(pbuffer->length() == payload);
    return true;
}

bool SizeHeaderCapsulator::writePacket(const Binary& payload) {
    if (payload.length() > 0x7FFFFFFF - HEADER_SIZE) {
        return false;
    }
    char header[HEADER_SIZE];
    writeHeader(header, payload.length() + HEADER_SIZE);
    if (!m_sb->write(Binary(header, HEADER_SIZE))) {
        return false;
    }
    if (!m_sb->write(payload)) {
        // Takes the header back, since a header left without its payload would make the reader
        // swallow the next frame as payload.
        m_sb->unwrite(HEADER_SIZE);
        return false;
    }
    return true;
}

} // namespace qk::net
