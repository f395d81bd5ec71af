#pragma once

#include "core/String.h"
#include "webtask/model/Forward.h"

// The tunnel page's line (the account's forward) as its widgets show it and
// as the forward starts from it, without widgets.
class ForwardLine {
public:
    // No line: ids -1, empty texts, ports 0, times at the zero date.
    static webtask::Forward none();
    static bool exists(const webtask::Forward& forward) { return forward.id >= 0; }
    // Where players connect: tunnel_domain ":" tunnel_bind_port.
    static qk::core::String publicAddress(const webtask::Forward& forward);
    // Where the tunnel connection goes: tunnel_connect_host ":"
    // tunnel_connect_port.
    static qk::core::String tunnelServer(const webtask::Forward& forward);
};
