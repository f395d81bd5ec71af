/*
 * Builds the text of an endpoint from the address text, a colon and the port's decimal digits.
 */
#include "net/socket/SocketAddress.h"

#include "core/String.h"

namespace qk::net {

const SocketAddress SocketAddress::ANY;

core::String SocketAddress::toString() const {
    core::String text = ip.toString();
    text += u':';
    // Unsigned decimal, never negative.
    char16_t digits[5];
    int n = 0;
    unsigned value = port;
    // Digits come lowest first, 80 as 0 then 8, and port 0 still yields one. The largest port,
    // 65535, fills all five places.
    do {
        digits[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) {
        text += digits[--n];
    }
    return text;
}

} // namespace qk::net
