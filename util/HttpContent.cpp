/*
 * Pairs a content type with body bytes that are copied or moved in; form() encodes its fields
 * through URL::buildQuery and always labels them with the same form type.
 */
#include "util/HttpContent.h"

#include <utility>

#include "net/URL.h"

namespace qk::util {

HttpContent::HttpContent(const core::String& type, const core::Binary& data)
    : contentType(type), data(data) {}

HttpContent::HttpContent(const core::String& type, core::Binary&& data)
    : contentType(type), data(std::move(data)) {}

HttpContent HttpContent::form(const core::Dictionary<core::String>& fields) {
    return HttpContent(core::String(u"application/x-www-form-urlencoded; charset=UTF-8"),
                       net::URL::buildQuery(fields).toBinary());
}

} // namespace qk::util
