/*
 * Builds a forward from a JSON object, converting member by member and reporting no error, so the
 * result does not tell a missing number from a real 0.
 */
#include "webtask/model/Forward.h"

#include "webtask/model/RecordList.h"

namespace webtask {

using qk::core::Any;
using qk::core::String;

Forward Forward::fromJson(const qk::core::Dictionary<Any>& object) {
    Forward out;
    out.id = Any::toLong(object.value(String(u"id")));
    out.user_id = Any::toLong(object.value(String(u"user_id")));
    out.tunnel_server_id = Any::toLong(object.value(String(u"tunnel_server_id")));
    out.tunnel_caption = Any::toString(object.value(String(u"tunnel_caption")));
    out.tunnel_domain = Any::toString(object.value(String(u"tunnel_domain")));
    out.tunnel_bind_port = Any::toInt(object.value(String(u"tunnel_bind_port")));
    out.tunnel_key = Any::toString(object.value(String(u"tunnel_key")));
    out.tunnel_connect_host = Any::toString(object.value(String(u"tunnel_connect_host")));
    out.tunnel_connect_port = Any::toInt(object.value(String(u"tunnel_connect_port")));
    // Both times go through the conversion shared by the records, which takes whole seconds: 86400
    // becomes 1970-01-02 00:00 UTC.
    out.create_time = RecordList::timeOf(object.value(String(u"create_time")));
    out.update_time = RecordList::timeOf(object.value(String(u"update_time")));
    return out;
}

} // namespace webtask
