#include "webtask/forward/TunnelValue.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/socket/SocketAddress.h"

namespace webtask {

using qk::core::Binary;
using qk::core::String;

namespace {

// The bytes after a leading UTF-8 byte-order mark. Called with terminated
// bytes (a Binary always ends in a zero byte), so the result is a C string.
const char* _skipBom(const char* p, int length) {
    if (length >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
        p += 3;
    }
    return p;
}

} // namespace

Binary TunnelValue::fromText(const String& text) {
    return text.toBinary();
}

Binary TunnelValue::fromInt(int value) {
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "%d", value);
    return Binary(buf, n);
}

Binary TunnelValue::fromLong(long long value) {
    char buf[LONG_TEXT_MAX];
    return Binary(buf, formatLong(value, buf));
}

int TunnelValue::formatLong(long long value, char* out) {
    return std::snprintf(out, LONG_TEXT_MAX, "%lld", value);
}

Binary TunnelValue::fromBool(bool value) {
    return value ? Binary("true") : Binary("false");
}

Binary TunnelValue::fromAddress(const qk::net::SocketAddress& address) {
    return address.toString().toBinary();
}

String TunnelValue::toText(const Binary& value) {
    return value.toString();
}

int TunnelValue::toInt(const Binary& value) {
    return _clampToInt(toLong(value));
}

int TunnelValue::toInt(const char* data, int length) {
    return _clampToInt(toLong(data, length));
}

long long TunnelValue::toLong(const char* data, int length) {
    // Read from a terminated copy, as from a Binary: the bytes after the value
    // in its package may well be digits.
    char text[64];
    if (length < 0 || length >= static_cast<int>(sizeof text)) {
        return toLong(Binary(data, length));
    }
    if (length > 0) {
        std::memcpy(text, data, static_cast<size_t>(length));
    }
    text[length] = '\0';
    return std::strtoll(_skipBom(text, length), nullptr, 10);
}

int TunnelValue::_clampToInt(long long n) {
    if (n > INT_MAX) {
        return INT_MAX;
    }
    if (n < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(n);
}

long long TunnelValue::toLong(const Binary& value) {
    // strtoll in the C locale reads exactly the decimal rules above and
    // clamps on overflow.
    return std::strtoll(_skipBom(value.data(), value.length()), nullptr, 10);
}

qk::net::SocketAddress TunnelValue::toAddress(const Binary& value) {
    String text = toText(value);
    int colon = text.indexOf(u':');
    String host = colon < 0 ? text : text.left(colon);
    int port = colon < 0 ? 0 : text.substring(colon + 1, text.length()).toInt();
    return qk::net::SocketAddress(qk::net::IpAddress(host), static_cast<unsigned short>(port));
}

} // namespace webtask
