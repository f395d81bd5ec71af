#pragma once

#include "core/Array.h"
#include "net/socket/IpAddress.h"

namespace webtask {

// The IPv4 access list of the remote peers. The white list, when on, wins:
// only its addresses pass; otherwise the black list, when on, refuses its
// addresses. Ports play no part.
struct AccessControlConfig {
    bool blackListEnabled = false;
    bool whiteListEnabled = false;
    qk::core::Array<qk::net::IpAddress> blackList;
    qk::core::Array<qk::net::IpAddress> whiteList;
};

} // namespace webtask
