#pragma once

#include "core/String.h"

// The texts of the console view, decided without a widget: the program's
// notices, one server line as the HTML that the view appends, and what is
// kept when the view has grown past its cap. Pure functions; any thread.
class ConsoleText {
public:
    // The view holds about this many lines; past it the oldest tenth goes.
    static constexpr int MAX_LINES = 4096;

    // "[控制台] " + text: shown bold, since it holds "控制台".
    static qk::core::String notice(const qk::core::String& text);
    // What a page logs for a record file (a player's or a schedule's) that
    // is there but could not be used and was left out.
    static qk::core::String skippedRecord(const qk::core::String& file);
    // The line escaped ("&", the double quote, "<", ">") so that server text
    // always shows as plain text, wrapped by what the unescaped line holds:
    // "控制台" bold, else "ERROR" red, else "WARN" orange, else a plain span.
    static qk::core::String lineHtml(const qk::core::String& line);
    // Where in its plain text the view is cut once it is over the cap.
    struct Range {
        int start = 0;
        int end = 0;
    };
    // What the view keeps of its whole plain text: the last int(length x
    // 0.9) units, trimmed at both ends, from after the first line break on
    // (an empty range when none is left). As positions in the text, so the
    // view can cut its document in place.
    static Range keptRange(const qk::core::String& plainText);
    // The text of keptRange.
    static qk::core::String keptTail(const qk::core::String& plainText);
};
