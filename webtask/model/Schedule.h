#pragma once

#include "core/Any.h"
#include "core/DateTime.h"
#include "core/Dictionary.h"
#include "core/String.h"

namespace webtask {

// One scheduled console command, as the schedules page keeps it. A plain
// value; times in seconds since 1970 (UTC).
struct Schedule {
    // Also the record's file name.
    qk::core::String name;
    // The command text; several commands are joined by CR LF.
    qk::core::String cmd;
    bool is_enabled = false;
    // The repeat interval in seconds.
    int cycle = 0;
    qk::core::DateTime create_time;
    // The last run.
    qk::core::DateTime execute_time;

    // Empties out, then the members "cmd", "create_time", "cycle",
    // "execute_time", "is_enabled" and "name".
    void toDictionary(qk::core::Dictionary<qk::core::Any>* out) const;

    bool operator==(const Schedule&) const = default;
};

} // namespace webtask
