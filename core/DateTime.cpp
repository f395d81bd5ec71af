/*
 * Converts between a count of seconds and local calendar fields. Readers go through _fields, which
 * shifts the count by the zone's standard offset and splits it; the text constructor, the setters
 * and the year and month additions go back through _fromLocal, which turns failures and times
 * before 1970 into 0. Additions of days or smaller units change the count directly and skip both
 * steps. The count is the only state, so each getter works out all fields anew.
 */
#include "core/DateTime.h"

#include <climits>
#include <cstdio>

#include "core/Binary.h"
#include "core/Set.h"
#include "core/StringScanner.h"
#include "core/platform/LocalTime.h"

namespace qk::core {

namespace {

constexpr long long DAY = 86400;

} // namespace

DateTime::DateTime(const String& text) {
    StringScanner scanner(text.data(), text.length());
    const Set<char16_t> dateSeparators{u'-', u'/', u'\\'};
    const Set<char16_t> afterDay{u' ', u'T', u'\t', u'_'};
    // What ends a field depends on its position, so the six reads below must keep their order.
    // Because "-" also splits time parts, "2016-03-05_07-08-09" reads like "2016-03-05 07:08:09".
    const Set<char16_t> timeSeparators{u':', u'-', u'/', u'\\'};
    // Ends the seconds before a fraction or a zone suffix: "09.250+08:00" gives 09, and the suffix
    // is not applied to the result.
    const Set<char16_t> afterSecond{u' ', u'.', u':', u'+', u'-'};
    const String year = scanner.readUntilAnyOf(dateSeparators);
    String month = scanner.readUntilAnyOf(dateSeparators);
    String day = scanner.readUntilAnyOf(afterDay);
    const String hour = scanner.readUntilAnyOf(timeSeparators);
    const String minute = scanner.readUntilAnyOf(timeSeparators);
    const String second = scanner.readUntilAnyOf(afterSecond);
    // Months and days count from 1, so an absent one needs a default here; the time fields start
    // at 0 and get none. Only an empty text is replaced, not a written "0".
    if (month.length() == 0) {
        month = String(u"01");
    }
    if (day.length() == 0) {
        day = String(u"01");
    }
    m_seconds =
        _fromLocal(year.toInt(), month.toInt(), day.toInt(), hour.toInt(), minute.toInt(), second.toInt());
}

DateTime DateTime::now() {
    return DateTime(platform::currentTime());
}

String DateTime::toString() const {
    const Fields f = _fields();
    char buf[64];
    // The year is 64-bit because a large count reaches years of 12 digits, which still fit the
    // buffer.
    std::snprintf(buf, sizeof buf, "%lld-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                  f.second);
    return Binary(buf).toString();
}

String DateTime::toDateString() const {
    const Fields f = _fields();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%lld-%02d-%02d", f.year, f.month, f.day);
    return Binary(buf).toString();
}

String DateTime::toTimeString() const {
    const Fields f = _fields();
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", f.hour, f.minute, f.second);
    return Binary(buf).toString();
}

int DateTime::year() const {
    return static_cast<int>(_fields().year);
}
int DateTime::month() const {
    return _fields().month;
}
int DateTime::day() const {
    return _fields().day;
}
int DateTime::dayOfWeek() const {
    return _fields().dayOfWeek;
}
int DateTime::hour() const {
    return _fields().hour;
}
int DateTime::minute() const {
    return _fields().minute;
}
int DateTime::second() const {
    return _fields().second;
}

// The other fields come from _fields, so a count before the epoch is first read as the epoch and
// the new year is applied to that.
void DateTime::setYear(int year) {
    const Fields f = _fields();
    _setFields(year, f.month, f.day, f.hour, f.minute, f.second);
}

void DateTime::setMonth(int month) {
    const Fields f = _fields();
    _setFields(f.year, month, f.day, f.hour, f.minute, f.second);
}

void DateTime::setDay(int day) {
    const Fields f = _fields();
    _setFields(f.year, f.month, day, f.hour, f.minute, f.second);
}

void DateTime::setHour(int hour) {
    const Fields f = _fields();
    _setFields(f.year, f.month, f.day, hour, f.minute, f.second);
}

void DateTime::setMinute(int minute) {
    const Fields f = _fields();
    _setFields(f.year, f.month, f.day, f.hour, minute, f.second);
}

void DateTime::setSecond(int second) {
    const Fields f = _fields();
    _setFields(f.year, f.month, f.day, f.hour, f.minute, second);
}

DateTime& DateTime::addYears(int years) {
    const Fields f = _fields();
    _setFields(f.year + years, f.month, f.day, f.hour, f.minute, f.second);
    return *this;
}

DateTime& DateTime::addMonths(int months) {
    const Fields f = _fields();
    // The month may leave 1 to 12: November plus 3 passes 14, and the carry into the next year is
    // left to the mktime conversion. Widening first keeps the sum from overflowing an int.
    _setFields(f.year, static_cast<long long>(f.month) + months, f.day, f.hour, f.minute, f.second);
    return *this;
}

DateTime& DateTime::addDays(int days) {
    // Widened before multiplying, since an int product would overflow from 24856 days on. The
    // result is not clamped: one day before the epoch is stored as -86400, though its fields read
    // as the epoch.
    return _addSeconds(static_cast<long long>(days) * DAY);
}

DateTime& DateTime::addHours(int hours) {
    return _addSeconds(static_cast<long long>(hours) * 3600);
}

DateTime& DateTime::addMinutes(int minutes) {
    return _addSeconds(static_cast<long long>(minutes) * 60);
}

DateTime& DateTime::addSeconds(int seconds) {
    return _addSeconds(seconds);
}

// A negative amount subtracts: converted to unsigned, -60 adds 2^64 - 60, which wraps round to 60
// less.
DateTime& DateTime::_addSeconds(long long seconds) {
    // Wrapping, so that no value can make the addition undefined.
    m_seconds = static_cast<long long>(static_cast<unsigned long long>(m_seconds) +
                                       static_cast<unsigned long long>(seconds));
    return *this;
}

DateTime DateTime::date() const {
    const Fields f = _fields();
    return DateTime(_fromLocal(f.year, f.month, f.day, 0, 0, 0));
}

DateTime DateTime::timeOfDay() const {
    const Fields f = _fields();
    return DateTime(_fromLocal(1970, 1, 1, f.hour, f.minute, f.second));
}

// Compares the raw counts, so two different times before the epoch are unequal even though their
// texts are the same.
int DateTime::compare(const DateTime& other) const {
    if (m_seconds < other.m_seconds) {
        return -1;
    }
    return m_seconds > other.m_seconds ? 1 : 0;
}

DateTime::Fields DateTime::_fields() const {
    // Local standard time; a value before the zone's epoch reads as the epoch.
    // A count so large that the offset would overflow it stays at the last
    // second there is.
    const long long offsetWest = platform::standardOffsetWest();
    long long d = 0;
    // The offset is positive west of UTC. Eight hours east it is -28800, so count 0 becomes 28800
    // and reads as 08:00:00. With a negative offset the subtraction can only overflow upwards,
    // otherwise only downwards, which picks the limit below.
    if (__builtin_sub_overflow(m_seconds, offsetWest, &d)) {
        d = offsetWest < 0 ? LLONG_MAX : 0;
    }
    // Division truncates towards zero, so a negative d would give negative hours, minutes and
    // seconds below.
    if (d < 0) {
        d = 0;
    }
    Fields f;
    // For d = 90061 this gives day 1 and rest 3661, so 01:01:01 on 1970-01-02, with day of week (1
    // + 4) % 7 = 5, a Friday.
    const long long days = d / DAY;
    const long long rest = d % DAY;
    f.dayOfWeek = static_cast<int>((days + 4) % 7); // 1970-01-01 was a Thursday
    f.hour = static_cast<int>(rest / 3600);
    f.minute = static_cast<int>(rest / 60 % 60);
    f.second = static_cast<int>(rest % 60);
    platform::civilFromDays(days, &f.year, &f.month, &f.day);
    return f;
}

long long DateTime::_fromLocal(long long year, long long month, long long day, long long hour,
                               long long minute, long long second) {
    // Times before the epoch are not times of this system (records, logs and
    // schedules all lie after it): they read as a failed conversion, like a
    // text that does not convert.
    const long long t = platform::makeLocalTime({year, month, day, hour, minute, second});
    // A result of 0 can therefore mean the epoch itself, an earlier time or a failed conversion,
    // and callers cannot tell which.
    return t < 0 ? 0 : t;
}

void DateTime::_setFields(long long year, long long month, long long day, long long hour, long long minute,
                          long long second) {
    m_seconds = _fromLocal(year, month, day, hour, minute, second);
}

} // namespace qk::core
