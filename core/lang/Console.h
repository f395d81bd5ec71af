#pragma once

namespace qk::core {

class String;

// Lines to standard output in the locale's charset, whole lines at a time
// from any thread (one process-wide lock). The one logging channel of the
// tunnel engine; seen only when standard output goes somewhere.
class Console {
public:
    static void print(const String& text);
    // The text and "\n", flushed at once so a redirected log is never behind.
    static void println(const String& text);
};

} // namespace qk::core
