#pragma once

namespace qk::core {
class Binary;
class StreamBuffer;
} // namespace qk::core

namespace qk::net {

// Length frames on a stream buffer: a signed 32-bit little-endian total length
// that counts its own four bytes, then the payload. A frame of total length 4
// carries an empty payload. Does not own the buffer.
class SizeHeaderCapsulator {
public:
    static constexpr int HEADER_SIZE = 4;

    explicit SizeHeaderCapsulator(core::StreamBuffer* buffer);

    // Takes one complete frame's payload into out. False, consuming nothing,
    // when the header or the payload is not all buffered yet, or when the
    // header is below 4 (hasBrokenHeader() tells that case apart).
    bool readPacket(core::Binary* out);
    // Appends one frame; false, leaving the buffer as it was, when it does not
    // fit under the buffer's limit.
    bool writePacket(const core::Binary& payload);
    // A whole header is buffered and its value is below 4: the stream can no
    // longer be framed.
    bool hasBrokenHeader() const;

private:
    // The buffered header's value; false when fewer than 4 bytes are buffered.
    bool _header(int* value) const;

    core::StreamBuffer* m_sb;
};

} // namespace qk::net
