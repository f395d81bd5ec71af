#include "ui/ConsoleText.h"

using qk::core::String;

String ConsoleText::notice(const String& text) {
    return String(u"[控制台] ") + text;
}

String ConsoleText::lineHtml(const String& line) {
    String escaped = line;
    // "&" goes first: done later, it would turn the "&lt;" made from "<" into "&amp;lt;".
    escaped.replaceAll(u"&", u"&amp;");
    escaped.replaceAll(u"\"", u"&quot;");
    escaped.replaceAll(u"<", u"&lt;");
    escaped.replaceAll(u">", u"&gt;");
    if (line.indexOf(String(u"控制台")) >= 0) {
        return u"<b>" + escaped + u"</b>";
    }
    if (line.indexOf(String(u"ERROR")) >= 0) {
        return u"<font color=#DD5044>" + escaped + u"</font>";
    }
    if (line.indexOf(String(u"WARN")) >= 0) {
        return u"<font color=#DD7F39>" + escaped + u"</font>";
    }
    return u"<span>" + escaped + u"</span>";
}

String ConsoleText::keptTail(const String& plainText) {
    // Truncated, not rounded: the kept length is int(length x 0.9).
    const int keep = static_cast<int>(static_cast<double>(plainText.length()) * 0.9);
    String kept = plainText.right(keep);
    kept.trim();
    // The cut lands inside a line; the view restarts at the next whole one.
    const int lineEnd = kept.indexOf(u'\n');
    if (lineEnd < 0) {
        return String();
    }
    return kept.substring(lineEnd + 1, kept.length() - lineEnd - 1);
}
