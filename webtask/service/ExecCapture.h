#pragma once

#include "core/Array.h"
#include "core/String.h"

namespace webtask {

// The Java probes run on the window's thread: a runtime that hangs or talks
// without end must not hold it for ever.
constexpr int EXEC_CAPTURE_TIME_LIMIT_MS = 30000;
constexpr int EXEC_CAPTURE_MAX_BYTES = 1024 * 1024;

// Runs a program hidden, with standard output and standard error on one pipe
// and standard input on /dev/null, and returns all it printed, decoded in the
// ANSI code page. The empty text when it cannot start, and when it runs past
// the time limit (ms) or prints more than EXEC_CAPTURE_MAX_BYTES: it is then
// killed. Returns once the program has ended and been reaped (a killed one is
// reaped in the background). arguments[0] names the program. Blocks the
// calling thread; any thread may call.
qk::core::String execCapture(const qk::core::Array<qk::core::String>& arguments,
                             int timeLimitMs = EXEC_CAPTURE_TIME_LIMIT_MS);

// The same for a command line that the program built itself (a quoted
// program path and fixed options), split at blanks outside double quotes.
qk::core::String execCapture(const qk::core::String& commandLine);

} // namespace webtask
