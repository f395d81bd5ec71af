#pragma once

#include "core/Any.h"
#include "core/DateTime.h"
#include "core/Dictionary.h"
#include "core/String.h"

namespace webtask {

// One port forward of the account. The public address is tunnel_domain and
// tunnel_bind_port; the tunnel connection goes to tunnel_connect_host and
// tunnel_connect_port and binds with tunnel_key, a per-forward credential
// that is kept in memory only and never shown whole. A plain value.
struct Forward {
    long long id = 0;
    long long user_id = 0;
    long long tunnel_server_id = 0;
    qk::core::String tunnel_caption;
    qk::core::String tunnel_domain;
    int tunnel_bind_port = 0;
    qk::core::String tunnel_key;
    qk::core::String tunnel_connect_host;
    int tunnel_connect_port = 0;
    qk::core::DateTime create_time;
    qk::core::DateTime update_time;

    // Every field from the member of its name; times are whole seconds since
    // 1970 given as a number or as decimal text. A missing member or one of
    // an unconvertible type gives the field's empty value.
    static Forward fromJson(const qk::core::Dictionary<qk::core::Any>& object);

    bool operator==(const Forward&) const = default;
};

} // namespace webtask
