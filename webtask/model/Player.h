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
    // The address of the last login.
    qk::net::IpAddress ip;
    qk::core::DateTime create_time;
    qk::core::DateTime login_time;
    // Online while this lies before login_time.
    qk::core::DateTime logout_time;
    // Total play time in seconds.
    long long online_time = 0;

    // Empties out, then the members "create_time", "ip" (dotted),
    // "login_time", "logout_time", "name" and "online_time".
    void toDictionary(qk::core::Dictionary<qk::core::Any>* out) const;

    bool operator==(const Player&) const = default;
};

} // namespace webtask
