/*
 * Turns the client's window calls into lines on standard error. Message boxes go through _message
 * to notice; both waiting calls meet in executeResult, which announces the text and runs the task
 * on another thread.
 */
#include "tests/webtask/tools/service_cli/CliContext.h"

#include <cstdio>

#include "core/Binary.h"
#include "tests/webtask/support/RunOnThread.h"

namespace qk::cli {

using core::String;

void CliContext::notice(const String& text) {
    String line = text;
    line.append(u'\n');
    // Converted first, because fwrite needs the length in bytes, not in characters.
    const core::Binary bytes = line.toBinary();
    std::fwrite(bytes.data(), 1, static_cast<size_t>(bytes.length()), stderr);
    std::fflush(stderr);
}

void CliContext::_message(const char16_t* kind, const String& title, const String& text) {
    notice(String(u"[") + kind + u"] " + title + u": " + text);
}

void CliContext::pending(const String& text, const std::function<void()>& task) {
    // task is captured by reference, so executeResult must not return before it has run. The
    // constant true only fits the signature.
    executeResult(text, [&task] {
        task();
        return true;
    });
}

bool CliContext::executeResult(const String& text, const std::function<bool()>& task) {
    // An empty text runs the task without an announcement.
    if (!text.isEmpty()) {
        notice(String(u"[pending] ") + text);
    }
    return test::runOnThread(task);
}

void CliContext::information(const String& title, const String& text) {
    _message(u"information", title, text);
}

void CliContext::warning(const String& title, const String& text) {
    _message(u"warning", title, text);
}

void CliContext::error(const String& title, const String& text) {
    _message(u"error", title, text);
}

bool CliContext::question(const String& title, const String& text) {
    _message(u"question", title, text + u" -> yes");
    return true;
}

} // namespace qk::cli
