#pragma once

#include <string>

namespace qk::core::platform {

// Local calendar fields as the C runtime's mktime takes them (month 1-12).
// Wider than int so that adders and parsed texts cannot overflow on the way.
struct LocalFields {
    long long year;
    long long month;
    long long day;
    long long hour;
    long long minute;
    long long second;
};

// Current time in seconds since 1970-01-01 00:00:00 UTC (moved on by the
// test seam of Clock.h).
long long currentTime();
// Seconds west of UTC of the local zone's standard time (daylight saving never
// applied), re-read from the zone settings on every call.
long long standardOffsetWest();
// The fields as local time, daylight saving decided by the zone rules;
// out-of-range fields are carried over (month 13 is January of the next year).
// -1 when the C runtime rejects them or a field is beyond its int range.
long long makeLocalTime(const LocalFields& fields);
// Days since 1970-01-01 to a proleptic Gregorian date (Hinnant's algorithm),
// exact for every year, not only 1970-2099. Plain arithmetic: a crash
// handler may call it.
void civilFromDays(long long days, long long* year, int* month, int* day);

} // namespace qk::core::platform
