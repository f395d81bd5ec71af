/*
 * Builds a tunnel server record from a JSON object by converting each member to its field's type.
 * Presence is not checked and no error is reported, so the caller gets a record either way.
 */
#include "webtask/model/TunnelServer.h"

namespace webtask {

using qk::core::Any;
using qk::core::String;

TunnelServer TunnelServer::fromJson(const qk::core::Dictionary<Any>& object) {
    TunnelServer out;
    out.id = Any::toLong(object.value(String(u"id")));
    out.is_active = Any::toBool(object.value(String(u"is_active")));
    out.caption = Any::toString(object.value(String(u"caption")));
    out.domain = Any::toString(object.value(String(u"domain")));
    out.connect_host = Any::toString(object.value(String(u"connect_host")));
    out.connect_port = Any::toInt(object.value(String(u"connect_port")));
    return out;
}

} // namespace webtask
