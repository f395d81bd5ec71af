#pragma once

#include "core/DateTime.h"
#include "core/String.h"
#include "webtask/model/Schedule.h"

namespace webtask {
class ScheduleRepository;
}

// What the schedules page does with the store when a schedule dialog was
// accepted, and how a record reads in the table. GUI thread only.
class ScheduleEdits {
public:
    static constexpr char16_t ENABLED_MARK[] = u"√";
    static constexpr char16_t MORE_COMMANDS_MARK[] = u"(多条)";

    // The values the edit dialog hands back.
    struct Fields {
        qk::core::String cmd;
        bool enabled = false;
        int cycleSeconds = 0;
    };

    enum class AddResult { ADDED, NAME_TAKEN, NOT_SAVED };

    // The command column: the first command, marked when more follow.
    static qk::core::String commandCell(const qk::core::String& cmd);

    // A new record made now, not yet run; saved unless a record of the name
    // exists (which stays untouched).
    static AddResult add(webtask::ScheduleRepository* repository, const qk::core::String& name,
                         const Fields& fields, const qk::core::DateTime& now);
    // The edited fields onto the record as its file holds it right now, so
    // that a run stored while the dialog was open (the tick goes on inside
    // it) is kept and the schedule does not run twice in one cycle. When the
    // file went meanwhile, the record as the dialog opened it is the base, so
    // the edit is not lost.
    static bool saveEdit(webtask::ScheduleRepository* repository, const webtask::Schedule& opened,
                         const Fields& fields);
};
