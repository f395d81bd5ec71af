#include "ui/logic/console/ConsoleText.h"

using qk::core::String;

String ConsoleText::notice(const String& text) {
    return String(u"[控制台] ") + text;
}

String ConsoleText::skippedRecord(const String& file) {
    return String(u"记录文件无法读取，已跳过: ") + file;
}

String ConsoleText::lineHtml(const String& line) {
    String escaped = line;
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

namespace {

// The white space that String::trim removes.
bool isBlank(char16_t unit) {
    return unit == u' ' || (unit >= 9 && unit <= 13);
}

} // namespace

ConsoleText::Range ConsoleText::keptRange(const String& plainText) {
    // Truncated, not rounded: the kept length is int(length x 0.9).
    const int keep = static_cast<int>(static_cast<double>(plainText.length()) * 0.9);
    int start = plainText.length() - keep;
    int end = plainText.length();
    while (start < end && isBlank(plainText[start])) {
        ++start;
    }
    while (end > start && isBlank(plainText[end - 1])) {
        --end;
    }
    // The cut lands inside a line; the view restarts at the next whole one.
    const int lineEnd = plainText.indexOf(u'\n', start);
    if (lineEnd < 0 || lineEnd >= end) {
        return Range{end, end};
    }
    return Range{lineEnd + 1, end};
}

String ConsoleText::keptTail(const String& plainText) {
    const Range range = keptRange(plainText);
    return plainText.substring(range.start, range.end - range.start);
}
