/*
 * Converts IPv4 addresses between text and a host-order number, and looks names up both ways
 * through the platform layer. Text goes to the platform in the OEM code page, while host names
 * come back as ANSI. Failures show as 0, an empty array or an empty string, so callers test the
 * result.
 */
#include "net/socket/IpAddress.h"

#include <string>
#include <vector>

#include "core/Random.h"
#include "core/String.h"
#include "net/socket/SocketPlatform.h"

namespace qk::net {

using core::Array;
using core::String;

const IpAddress IpAddress::ANY(0u);

namespace {

constexpr uint32_t NO_ADDRESS = 0xFFFFFFFFu;

// Host names and addresses are ASCII; anything else is widened byte by byte.
String _fromAscii(const std::string& text) {
    std::u16string units;
    units.reserve(text.size());
    // Unsigned, so byte 0xE9 widens to 0x00E9; a signed char would extend to 0xFFE9.
    for (unsigned char c : text) {
        units.push_back(static_cast<char16_t>(c));
    }
    return String(std::u16string_view(units));
}

// Names from the resolver are in the ANSI code page.
String _fromAnsi(const std::string& text) {
    return core::Binary(text.c_str()).toAnsiString();
}

std::string _toOem(const String& text) {
    core::Binary bytes = text.toOemBinary();
    return std::string(bytes.data(), static_cast<size_t>(bytes.length()));
}

} // namespace

IpAddress::IpAddress(const String& text) : value(0) {
    uint32_t parsed = 0;
    if (!platform::parseAddress(_toOem(text).c_str(), &parsed)) {
        return;
    }
    // The lookup this mirrors answers all ones for a failure too, so all ones
    // counts only when written out as 255.255.255.255.
    if (parsed == NO_ADDRESS && !isValid(text)) {
        return;
    }
    value = parsed;
}

String IpAddress::toString() const {
    return _fromAscii(platform::formatAddress(value));
}

bool IpAddress::isValid(const String& text) {
    unsigned parts[4] = {};
    int pos = 0;
    for (unsigned& part : parts) {
        int dot = pos;
        while (dot < text.length() && text.data()[dot] != u'.') {
            ++dot;
        }
        part = static_cast<unsigned>(String(text, pos, dot - pos).toInt());
        // A negative part has wrapped to a huge unsigned value and fails here too.
        if (part > 255) {
            return false;
        }
        pos = dot + 1;
    }
    std::string again;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            again += '.';
        }
        again += std::to_string(parts[i]);
    }
    return text == _fromAscii(again);
}

Array<IpAddress> IpAddress::resolve(const String& host) {
    Array<IpAddress> result;
    std::vector<uint32_t> found;
    if (!platform::resolve(_toOem(host).c_str(), &found)) {
        return result;
    }
    result.reserve(static_cast<int>(found.size()));
    // Draws a random remaining entry and removes it, so each one found is returned once.
    while (!found.empty()) {
        core::Random random;
        int index = random.next(static_cast<int>(found.size()));
        result.append(IpAddress(found[static_cast<size_t>(index)]));
        found.erase(found.begin() + index);
    }
    return result;
}

IpAddress IpAddress::resolveOne(const String& host) {
    Array<IpAddress> all = resolve(host);
    // The order is shuffled, so repeated calls can give different addresses of one host.
    return all.isEmpty() ? IpAddress() : all[0];
}

String IpAddress::hostName(const IpAddress& address) {
    if (address.value == 0 || address.value == NO_ADDRESS) {
        return String();
    }
    std::string name;
    if (!platform::reverseLookup(address.value, &name)) {
        return String();
    }
    return _fromAnsi(name);
}

String IpAddress::localHostName() {
    std::string name;
    if (!platform::localHostName(&name)) {
        return String();
    }
    return _fromAnsi(name);
}

} // namespace qk::net
