#pragma once

#include "core/Any.h"
#include "core/DateTime.h"
#include "core/Dictionary.h"
#include "core/String.h"
#include "net/socket/IpAddress.h"

namespace webtask {

// One player who ever joined the game server, as the players page keeps it.
// A plain value; times in seconds since 1970 (UTC).
struct Player {
    // Also the record's file name.
    qk::core::String name;
    // The address of the last login; 0 when the server printed no IPv4
    // address (then ipText holds what it printed).
    qk::net::IpAddress ip;
    // The address of the last login as the server printed it when that was
    // no IPv4 address (IPv6, a local connection); empty otherwise.
    qk::core::String ipText;
    qk::core::DateTime create_time;
    qk::core::DateTime login_time;
    // Online while this lies before login_time.
    qk::core::DateTime logout_time;
    // Total play time in seconds.
    long long online_time = 0;

    // An IPv4 address in the dotted form goes to ip (ipText empty); any
    // other text is kept as it is in ipText (ip 0).
    void setAddress(const qk::core::String& text);
    // The address as it is listed, stored and matched: ipText when there is
    // one, else the dotted ip.
    qk::core::String address() const;

    // Empties out, then the members "create_time", "ip" (the address),
    // "login_time", "logout_time", "name" and "online_time".
    void toDictionary(qk::core::Dictionary<qk::core::Any>* out) const;

    bool operator==(const Player&) const = default;
};

} // namespace webtask
