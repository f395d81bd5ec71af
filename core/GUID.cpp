/*
 * Draws 16 random bytes from the system, marks them as a version 4 GUID and prints them as
 * hexadecimal text. The all-zero value stands for "not generated", so the fields are cleared
 * before each draw and filled only after it succeeds.
 */
#include "core/GUID.h"

#include <cstdio>
#include <cstring>

#include "core/Binary.h"
#include "core/platform/SystemRandom.h"

namespace qk::core {

// The error code of generate() is lost here, so isNull() is the only sign of a failure.
GUID::GUID() {
    _clear();
    generate();
}

int GUID::generate() {
    _clear();
    uint8_t raw[16];
    int rc = platform::fillSystemRandom(raw, sizeof raw);
    if (rc != 0) {
        return rc;
    }
    // The version (4, random) and variant (10xx) bits of a random GUID.
    raw[6] = static_cast<uint8_t>((raw[6] & 0x0F) | 0x40);
    // A byte 0xFF becomes 0xBF here and 0x4F in the step before. Both bytes are therefore
    // non-zero, and isNull() can't mistake a generated value for an empty one.
    raw[8] = static_cast<uint8_t>((raw[8] & 0x3F) | 0x80);
    // Shifting makes the result independent of the host's byte order: bytes 12 34 56 78 become
    // 0x12345678 and print in that same order.
    m_data1 = (static_cast<uint32_t>(raw[0]) << 24) | (static_cast<uint32_t>(raw[1]) << 16) |
              (static_cast<uint32_t>(raw[2]) << 8) | raw[3];
    m_data2 = static_cast<uint16_t>((raw[4] << 8) | raw[5]);
    m_data3 = static_cast<uint16_t>((raw[6] << 8) | raw[7]);
    std::memcpy(m_data4, raw + 8, sizeof m_data4);
    return 0;
}

bool GUID::isNull() const {
    if (m_data1 != 0 || m_data2 != 0 || m_data3 != 0) {
        return false;
    }
    for (uint8_t b : m_data4) {
        if (b != 0) {
            return false;
        }
    }
    return true;
}

String GUID::toString() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x", m_data1, m_data2, m_data3,
                  m_data4[0], m_data4[1], m_data4[2], m_data4[3], m_data4[4], m_data4[5], m_data4[6],
                  m_data4[7]);
    return Binary(buf).toString();
}

String GUID::toDashedString() const {
    // Needs 37 characters: 32 digits, 4 dashes and the terminating zero.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", m_data1, m_data2,
                  m_data3, m_data4[0], m_data4[1], m_data4[2], m_data4[3], m_data4[4], m_data4[5], m_data4[6],
                  m_data4[7]);
    return Binary(buf).toString();
}

void GUID::_clear() {
    m_data1 = 0;
    m_data2 = 0;
    m_data3 = 0;
    std::memset(m_data4, 0, sizeof m_data4);
}

} // namespace qk::core
