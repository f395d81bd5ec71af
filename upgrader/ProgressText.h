#pragma once

#include "core/String.h"

namespace qk::upgrader {

// The texts of the progress window, built without a widget so that they
// can be tested alone.
class ProgressText {
public:
    // "0 B", "999 B", "1.5 KB", "12.3 MB", "1.20 GB" (1 KB = 1024 B).
    static core::String size(long long bytes);
    // size() per second; "--" when not known (0 or less).
    static core::String speed(double bytesPerSecond);
    // "00:27", "59:59", "1:02:03"; "--:--" for a negative value.
    static core::String duration(long long seconds);
    // A file's line: "1.5 MB / 3.0 MB", or "1.5 MB" while the size is
    // unknown (total < 0).
    static core::String amount(long long received, long long total);
    // The overall line: amount, speed and time left.
    static core::String overall(long long received, long long total, double bytesPerSecond,
                                long long secondsLeft);
    // The percentage of a bar, 0 to 100; 0 while the size is unknown, 100
    // for an empty file.
    static int percent(long long received, long long total);
};

} // namespace qk::upgrader
