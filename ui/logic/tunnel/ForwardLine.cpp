#include "ui/logic/tunnel/ForwardLine.h"

#include "core/Integer.h"

using qk::core::String;

webtask::Forward ForwardLine::none() {
    webtask::Forward forward;
    forward.id = -1;
    forward.user_id = -1;
    forward.tunnel_server_id = -1;
    return forward;
}

String ForwardLine::publicAddress(const webtask::Forward& forward) {
    return forward.tunnel_domain + u":" + qk::core::Integer(forward.tunnel_bind_port).toString();
}

String ForwardLine::tunnelServer(const webtask::Forward& forward) {
    return forward.tunnel_connect_host + u":" + qk::core::Integer(forward.tunnel_connect_port).toString();
}
