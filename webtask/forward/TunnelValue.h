#pragma once

#include "core/Binary.h"
#include "core/String.h"

namespace qk::net {
class SocketAddress;
}

namespace webtask {

// The value encodings of tunnel packages: numbers, booleans and addresses as
// decimal or dotted text, text as UTF-8. A missing key reads as the empty
// value, so as the empty text and the number 0. Stateless; any thread.
class TunnelValue {
public:
    static qk::core::Binary fromText(const qk::core::String& text);
    // "%d" and "%lld".
    static qk::core::Binary fromInt(int value);
    static qk::core::Binary fromLong(long long value);
    // "true" or "false".
    static qk::core::Binary fromBool(bool value);
    // The dotted address, ":" and the decimal port.
    static qk::core::Binary fromAddress(const qk::net::SocketAddress& address);

    // UTF-8, a leading byte-order mark skipped.
    static qk::core::String toText(const qk::core::Binary& value);
    // Decimal after optional white space and sign, up to the first other
    // byte; 0 without digits; out-of-range values clamp to the type's limits.
    static int toInt(const qk::core::Binary& value);
    static long long toLong(const qk::core::Binary& value);
    // The same for length bytes where they lie (a value inside a package).
    static int toInt(const char* data, int length);
    static long long toLong(const char* data, int length);
    // "%lld" into out, which holds LONG_TEXT_MAX bytes; the bytes written.
    static constexpr int LONG_TEXT_MAX = 24;
    static int formatLong(long long value, char* out);
    // The text before the first ":" as a dotted IPv4 address (0 when it is
    // not one), the number after it as the 16-bit port.
    static qk::net::SocketAddress toAddress(const qk::core::Binary& value);

private:
    static int _clampToInt(long long n);
};

} // namespace webtask
