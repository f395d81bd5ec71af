/*
 * Builds a status strip message from a JSON object by converting three members to text, without
 * checking that they are present.
 */
#include "webtask/model/Broadcast.h"

namespace webtask {

using qk::core::Any;
using qk::core::String;

Broadcast Broadcast::fromJson(const qk::core::Dictionary<Any>& object) {
    Broadcast out;
    out.title = Any::toString(object.value(String(u"title")));
    out.url = Any::toString(object.value(String(u"url")));
    out.color = Any::toString(object.value(String(u"color")));
    return out;
}

} // namespace webtask
