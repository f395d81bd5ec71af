/*
 * Turns a decoded JSON object into a User, converting each member separately; the creation time
 * goes through RecordList's time conversion instead of a plain number conversion.
 */
#include "webtask/model/User.h"

#include "webtask/model/RecordList.h"

namespace webtask {

using qk::core::Any;
using qk::core::String;

User User::fromJson(const qk::core::Dictionary<Any>& object) {
    User out;
    out.id = Any::toLong(object.value(String(u"id")));
    out.name = Any::toString(object.value(String(u"name")));
    out.status = Any::toString(object.value(String(u"status")));
    out.create_time = RecordList::timeOf(object.value(String(u"create_time")));
    return out;
}

} // namespace webtask
