#pragma once

#include "core/String.h"

namespace qk::core {

// A point in time: 64-bit seconds since 1970-01-01 00:00:00 UTC. Its calendar
// fields and texts are those of local standard time (the zone's standard
// offset; daylight saving is never applied when fields are read). Setters and
// the text parser go through the C runtime's mktime, which decides daylight
// saving itself. A plain value: owned and used by one thread.
class DateTime {
public:
    DateTime() = default;
    explicit DateTime(long long seconds) : m_seconds(seconds) {}
    // Reads "year-month-day hour:minute:second" with the separators of the
    // settings and records ("/" and "\" for "-", "T" or "_" before the time,
    // ...); missing fields count as the start of their range. A text that does
    // not convert gives the epoch (0).
    explicit DateTime(const String& text);

    static DateTime now();

    long long seconds() const { return m_seconds; }

    // "2016-03-05 07:08:09"; toDateString "2016-03-05"; toTimeString "07:08:09".
    String toString() const;
    String toDateString() const;
    String toTimeString() const;

    int year() const;
    int month() const;     // 1-12
    int day() const;       // 1-31
    int dayOfWeek() const; // 0 = Sunday
    int hour() const;
    int minute() const;
    int second() const;

    // Each changes one local field and converts back with mktime; a result
    // that mktime rejects gives 0.
    void setYear(int year);
    void setMonth(int month);
    void setDay(int day);
    void setHour(int hour);
    void setMinute(int minute);
    void setSecond(int second);
    DateTime& addYears(int years);
    DateTime& addMonths(int months);
    // Plain second arithmetic in 64 bits.
    DateTime& addDays(int days);
    DateTime& addHours(int hours);
    DateTime& addMinutes(int minutes);
    DateTime& addSeconds(int seconds);

    // Midnight of the local day.
    DateTime date() const;
    // The local time of day placed on 1970-01-01.
    DateTime timeOfDay() const;

    // -1, 0 or 1.
    int compare(const DateTime& other) const;
    bool operator==(const DateTime& other) const { return m_seconds == other.m_seconds; }
    bool operator!=(const DateTime& other) const { return m_seconds != other.m_seconds; }
    bool operator<(const DateTime& other) const { return m_seconds < other.m_seconds; }
    bool operator<=(const DateTime& other) const { return m_seconds <= other.m_seconds; }
    bool operator>(const DateTime& other) const { return m_seconds > other.m_seconds; }
    bool operator>=(const DateTime& other) const { return m_seconds >= other.m_seconds; }

private:
    struct Fields {
        long long year;
        int month, day, dayOfWeek, hour, minute, second;
    };
    Fields _fields() const;
    // Converts local fields back; 0 when the C runtime rejects them.
    static long long _fromLocal(long long year, long long month, long long day, long long hour,
                                long long minute, long long second);
    DateTime& _addSeconds(long long seconds);
    void _setFields(long long year, long long month, long long day, long long hour, long long minute,
                    long long second);

    long long m_seconds = 0;
};

} // namespace qk::core
