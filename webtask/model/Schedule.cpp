/*
 * Turns a schedule into the flat dictionary that ScheduleRepository::save writes as JSON.
 */
#include "webtask/model/Schedule.h"

namespace webtask {

using qk::core::Any;
using qk::core::Dictionary;
using qk::core::String;

void Schedule::toDictionary(Dictionary<Any>* out) const {
    if (out == nullptr) {
        return;
    }
    // ScheduleRepository::load demands all six members set below, so dropping or renaming one
    // would make newly saved files unreadable.
    out->clear();
    (*out)[String(u"cmd")] = cmd;
    (*out)[String(u"create_time")] = create_time.seconds();
    (*out)[String(u"cycle")] = cycle;
    (*out)[String(u"execute_time")] = execute_time.seconds();
    (*out)[String(u"is_enabled")] = is_enabled;
    (*out)[String(u"name")] = name;
}

} // namespace webtask
