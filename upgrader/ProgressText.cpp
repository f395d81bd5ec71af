/*
 * Turns byte counts, speeds and times into the short texts of the progress window, with functions
 * that keep no state. size() and duration() do the formatting, and the longer lines are put
 * together from their results.
 */
#include "upgrader/ProgressText.h"

#include <cstdio>

#include "core/Long.h"

namespace qk::upgrader {

using core::String;

namespace {

String ascii(const char* text) {
    return core::Binary(text).toString();
}

String twoDigits(long long value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02lld", value);
    return ascii(text);
}

} // namespace

String ProgressText::size(long long bytes) {
    if (bytes < 1024) {
        return core::Long(bytes < 0 ? 0 : bytes).toString() + u" B";
    }
    static const char* const UNITS[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    // Stops at TB, so larger values grow in front of that unit. 1536 bytes give 1.5 and stay at
    // "1.5 KB".
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit >= 2 ? "%.2f %s" : "%.1f %s", value, UNITS[unit]);
    return ascii(text);
}

String ProgressText::speed(double bytesPerSecond) {
    if (bytesPerSecond <= 0) {
        return String(u"--");
    }
    return size(static_cast<long long>(bytesPerSecond)) + u"/s";
}

String ProgressText::duration(long long seconds) {
    if (seconds < 0) {
        return String(u"--:--");
    }
    const long long hours = seconds / 3600;
    // 3723 seconds: 3723 / 60 % 60 is 2 and 3723 % 60 is 3, which makes "02:03"; the hour goes in
    // front below.
    String minutesSeconds = twoDigits(seconds / 60 % 60) + u":" + twoDigits(seconds % 60);
    if (hours == 0) {
        return minutesSeconds;
    }
    return core::Long(hours).toString() + u":" + minutesSeconds;
}

String ProgressText::amount(long long received, long long total) {
    if (total < 0) {
        return size(received);
    }
    return size(received) + u" / " + size(total);
}

String ProgressText::overall(long long received, long long total, double bytesPerSecond,
                             long long secondsLeft) {
    return amount(received, total) + u"    " + speed(bytesPerSecond) + u"    剩余时间 " +
           duration(secondsLeft);
}

int ProgressText::percent(long long received, long long total) {
    if (total < 0) {
        return 0;
    }
    // Also keeps a total of 0 away from the division. The division rounds down, so 999 of 1000
    // bytes show 99, and 100 appears only when everything has arrived.
    if (total == 0 || received >= total) {
        return 100;
    }
    return static_cast<int>(received * 100 / total);
}

} // namespace qk::upgrader
