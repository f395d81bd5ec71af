/*
 * Reads the clock, turns local calendar fields into seconds, and turns day counts into dates. The
 * two functions that depend on the time zone hold one shared lock while they use the C runtime's
 * zone data. The clock reading and the date arithmetic do not take it.
 */
#include "core/platform/LocalTime.h"

#include <climits>
#include <ctime>
#include <mutex>

#include <time.h>

#include "core/platform/Clock.h"

namespace qk::core::platform {

namespace {

// tzset rewrites the C runtime's zone globals; readers and mktime go through
// this one lock so no thread reads them half-written.
std::mutex& zoneLock() {
    static std::mutex* lock = new std::mutex; // never destroyed: used until exit
    return *lock;
}

bool fitsInt(long long v) {
    return v >= INT_MIN && v <= INT_MAX;
}

} // namespace

long long currentTime() {
    return static_cast<long long>(::time(nullptr)) + clockShiftMillis() / 1000;
}

long long standardOffsetWest() {
    std::lock_guard<std::mutex> guard(zoneLock());
    ::tzset();
    // Set by the tzset call just above; positive west of Greenwich, so a zone one hour east gives
    // -3600.
    return static_cast<long long>(::timezone);
}

long long makeLocalTime(const LocalFields& fields) {
    const long long year = fields.year - 1900;
    const long long month = fields.month - 1;
    if (!fitsInt(year) || !fitsInt(month) || !fitsInt(fields.day) || !fitsInt(fields.hour) ||
        !fitsInt(fields.minute) || !fitsInt(fields.second)) {
        return -1;
    }
    struct tm tm = {};
    tm.tm_year = static_cast<int>(year);
    tm.tm_mon = static_cast<int>(month);
    tm.tm_mday = static_cast<int>(fields.day);
    tm.tm_hour = static_cast<int>(fields.hour);
    tm.tm_min = static_cast<int>(fields.minute);
    tm.tm_sec = static_cast<int>(fields.second);
    // Negative makes mktime decide daylight saving itself; 0 would read a summer time as standard
    // time.
    tm.tm_isdst = -1;
    std::lock_guard<std::mutex> guard(zoneLock());
    return static_cast<long long>(::mktime(&tm));
}

void civilFromDays(long long days, long long* year, int* month, int* day) {
    // Counts from 1 March of year 0 instead, so a leap day falls at the end of its year. Day 0
    // becomes 719468: era 4, yearOfEra 369, dayOfYear 306, monthIndex 10, hence 1 January 1970.
    days += 719468;
    // Rounds down below zero too, which keeps dayOfEra within 0 to 146096.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    *day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    *month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

} // namespace qk::core::platform
