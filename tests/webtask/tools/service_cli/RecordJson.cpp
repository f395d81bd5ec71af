/*
 * Turns service records into dictionaries ready for printing as JSON, with one overload of of()
 * per record type. The overloads share no state: each fills a new dictionary from its record under
 * fixed keys. list() in the header picks the overload by its element type, so a new record type
 * needs an overload before it can be listed.
 */
#include "tests/webtask/tools/service_cli/RecordJson.h"

#include "webtask/forward/ForwardLog.h"

namespace qk::cli {

using core::Any;
using core::Dictionary;
using core::String;

Dictionary<Any> RecordJson::of(const webtask::User& user) {
    Dictionary<Any> out;
    out[String(u"id")] = user.id;
    out[String(u"name")] = user.name;
    out[String(u"status")] = user.status;
    out[String(u"create_time")] = user.create_time.seconds();
    return out;
}

Dictionary<Any> RecordJson::of(const webtask::TunnelServer& server) {
    Dictionary<Any> out;
    out[String(u"id")] = server.id;
    out[String(u"is_active")] = server.is_active;
    out[String(u"caption")] = server.caption;
    out[String(u"domain")] = server.domain;
    out[String(u"connect_host")] = server.connect_host;
    out[String(u"connect_port")] = server.connect_port;
    return out;
}

// The tunnel_ members come from the forward itself; no TunnelServer is looked up for them.
Dictionary<Any> RecordJson::of(const webtask::Forward& forward) {
    Dictionary<Any> out;
    out[String(u"id")] = forward.id;
    out[String(u"user_id")] = forward.user_id;
    out[String(u"tunnel_server_id")] = forward.tunnel_server_id;
    out[String(u"tunnel_caption")] = forward.tunnel_caption;
    out[String(u"tunnel_domain")] = forward.tunnel_domain;
    out[String(u"tunnel_bind_port")] = forward.tunnel_bind_port;
    // Masked while the object is built, so list() and direct callers get the same text. Copying
    // the field like its neighbours would print the raw key.
    out[String(u"tunnel_key")] = webtask::ForwardLog::maskKey(forward.tunnel_key);
    out[String(u"tunnel_connect_host")] = forward.tunnel_connect_host;
    out[String(u"tunnel_connect_port")] = forward.tunnel_connect_port;
    out[String(u"create_time")] = forward.create_time.seconds();
    out[String(u"update_time")] = forward.update_time.seconds();
    return out;
}

Dictionary<Any> RecordJson::of(const webtask::Broadcast& broadcast) {
    Dictionary<Any> out;
    out[String(u"title")] = broadcast.title;
    out[String(u"url")] = broadcast.url;
    out[String(u"color")] = broadcast.color;
    return out;
}

} // namespace qk::cli
