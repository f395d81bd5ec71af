#include "webtask/forward/ForwardLog.h"

#include "core/lang/Console.h"

namespace webtask {

using qk::core::String;

// Units of the key that stay readable in a log line.
static constexpr int SHOWN_KEY_UNITS = 4;

String ForwardLog::maskKey(const String& key) {
    if (key.length() <= SHOWN_KEY_UNITS) {
        return String(u"***");
    }
    return key.left(SHOWN_KEY_UNITS) + u"***";
}

void ForwardLog::line(const String& key, const String& text) {
    String out(u"<");
    out += maskKey(key);
    out += text;
    qk::core::Console::println(out);
}

void ForwardLog::plain(const String& text) {
    qk::core::Console::println(text);
}

} // namespace webtask
