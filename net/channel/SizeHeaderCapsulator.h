#pragma once

#include <cstdint>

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

    // The value of the header in the four bytes at bytes. Inline: the
    // channel reads one per frame it takes.
    static int readHeader(const char* bytes) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes);
        return static_cast<int>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    }
    // The header of a frame of frameSize bytes (header included) into the
    // four bytes at out.
    static void writeHeader(char* out, int frameSize) {
        const auto size = static_cast<uint32_t>(frameSize);
        for (int i = 0; i < HEADER_SIZE; ++i) {
            out[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        }
    }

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
