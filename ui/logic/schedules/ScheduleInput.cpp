#include "ui/logic/schedules/ScheduleInput.h"

#include <climits>

#include "core/Integer.h"

namespace {

constexpr long long SECONDS_PER_MINUTE = 60;

} // namespace

using qk::core::String;

String ScheduleInput::commandText(const String& typed) {
    String text = typed;
    text.trim();
    // Commands are often typed as in the game's chat, with a slash, which the
    // server console does not take. A text of slashes only keeps one.
    const bool wasEmpty = text.isEmpty();
    text.trimLeft(u'/');
    if (text.isEmpty() && !wasEmpty) {
        text = u"/";
    }
    text.trim();
    text.replaceAll(u"\r\n", u"\n");
    text.replaceAll(u"\n\r", u"\n");
    text.replaceAll(u"\r", u"\n");
    text.replaceAll(u"\n", u"\r\n");
    return text;
}

int ScheduleInput::minutes(const String& typed) {
    return typed.toInt();
}

bool ScheduleInput::isPeriod(const String& typed) {
    return minutes(typed) > 0;
}

int ScheduleInput::cycleSeconds(const String& typed) {
    const long long seconds = static_cast<long long>(minutes(typed)) * SECONDS_PER_MINUTE;
    if (seconds < 0) {
        return 0;
    }
    if (seconds > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(seconds);
}

String ScheduleInput::minutesText(int cycleSeconds) {
    return qk::core::Integer(cycleSeconds / static_cast<int>(SECONDS_PER_MINUTE)).toString();
}

bool ScheduleInput::isName(const String& name) {
    return name.indexOf(u'/') < 0 && name.indexOf(u'\\') < 0 && name.indexOf(u':') < 0 &&
           name.indexOf(u'\0') < 0 && name != u"." && name != u"..";
}
