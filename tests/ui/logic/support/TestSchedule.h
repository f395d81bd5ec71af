#pragma once

// A schedule record for the schedule tests, made at a given time and not yet
// run.

#include "core/DateTime.h"
#include "tests/support/TestText.h"
#include "webtask/model/Schedule.h"

namespace qk::test {

inline webtask::Schedule testSchedule(const char* name, int cycle, long long created,
                                      const char* cmd = "say hi", bool enabled = true) {
    webtask::Schedule s;
    s.name = toCoreString(name);
    s.cmd = toCoreString(cmd);
    s.is_enabled = enabled;
    s.cycle = cycle;
    s.create_time = core::DateTime(created);
    return s;
}

} // namespace qk::test
