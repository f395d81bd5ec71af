#include "ui/logic/common/FormatDuration.h"

#include "core/Long.h"

using qk::core::String;

String formatDuration(long long seconds) {
    String text;
    if (seconds <= 0) {
        return text;
    }
    const long long days = seconds / 86400;
    const long long hours = (seconds % 86400) / 3600;
    const long long minutes = (seconds % 3600) / 60;
    if (days > 0) {
        text += qk::core::Long(days).toString() + u"天";
    }
    if (hours != 0) {
        text += qk::core::Long(hours).toString() + u"小时";
    }
    if (minutes != 0) {
        text += qk::core::Long(minutes).toString() + u"分钟";
    }
    return text;
}
