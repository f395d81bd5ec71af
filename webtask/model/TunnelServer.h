#pragma once

#include "core/Any.h"
#include "core/Dictionary.h"
#include "core/String.h"

namespace webtask {

// One tunnel server the account may use, as "enum_tunnel_servers" lists it.
// A plain value.
struct TunnelServer {
    long long id = 0;
    bool is_active = false;
    qk::core::String caption;
    qk::core::String domain;
    qk::core::String connect_host;
    int connect_port = 0;

    // Every field from the member of its name; a missing member or one of an
    // unconvertible type gives the field's empty value.
    static TunnelServer fromJson(const qk::core::Dictionary<qk::core::Any>& object);

    bool operator==(const TunnelServer&) const = default;
};

} // namespace webtask
