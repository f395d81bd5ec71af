#pragma once

#include "core/String.h"

// The rules of the schedule edit dialog's fields, without the dialog: the
// commands as a record keeps them, the period in minutes and in seconds, and
// which names can become a record's file. Any thread.
class ScheduleInput {
public:
    // The typed commands trimmed, without the leading "/" of the first one
    // (a text of slashes only keeps one), every line end as CR LF.
    static qk::core::String commandText(const qk::core::String& typed);

    // The minutes typed: leading digits as decimal, 0 without any.
    static int minutes(const qk::core::String& typed);
    // Only a positive number of minutes is a period.
    static bool isPeriod(const qk::core::String& typed);
    // minutes × 60, worked out in 64 bits and held to 0..INT_MAX, so an
    // absurd number of minutes neither wraps nor goes negative.
    static int cycleSeconds(const qk::core::String& typed);
    // The minutes field of a stored period: whole minutes, rounded down.
    static qk::core::String minutesText(int cycleSeconds);

    // A name is the record's file name in the schedules folder: "/", "\",
    // ":" and the zero unit, and the names "." and "..", would reach another
    // file or none.
    static bool isName(const qk::core::String& name);
};
