#pragma once

#include <cstdint>

#include "core/String.h"

namespace qk::core {

// A random (version 4) globally unique identifier in the system GUID layout.
// A plain value: owned and used by one thread.
class GUID {
public:
    // Zeroed, then generate(); check isNull() (or call generate() again) before
    // keeping the value: a failed generation leaves it zero.
    GUID();

    // 0 on success; a negative error code on failure, and the value stays zero.
    int generate();
    bool isNull() const;

    // 32 lower-case hexadecimal digits without dashes (the client sign form).
    String toString() const;
    // The dashed form: 8-4-4-4-12 digits.
    String toDashedString() const;

private:
    void _clear();

    uint32_t m_data1;
    uint16_t m_data2;
    uint16_t m_data3;
    uint8_t m_data4[8];
};

} // namespace qk::core
