#pragma once

#include <string>

namespace qk::core::platform {

// The program's crash report: on SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT a
// handler on an alternate stack appends one block to logPath, the way the
// assertion log writes its blocks:
//   Program assert lunched.
//   - Time:   <local standard time, "YYYY-MM-DD hh:mm:ss">
//   - File:   <programPath>
//   - Line:   0
//   - Report: Error Code:<signal number>, Error Address:<fault address>
// (both numbers in lower-case hexadecimal without prefix or leading zeros),
// each line ended by "\r\n" and the block by an empty line; then the signal's
// default action ends the process. The handler uses only async-signal-safe
// calls: the paths and the zone's offset are taken here, at installation.
// Install once from the main thread (every thread that startDetachedThread
// makes has an alternate stack of its own); false when a handler or the main
// thread's alternate stack cannot be set.
bool installCrashReport(const std::string& logPath, const std::string& programPath);

// The report block for a signal at an address, at seconds since 1970 (UTC)
// shown with the zone's standard offset (seconds west of UTC). Written into
// out (at most size - 1 bytes, always terminated); returns its length.
// Async-signal-safe; what the handler writes.
int formatCrashBlock(char* out, int size, const char* programPath, int signal, unsigned long address,
                     long long seconds, long long offsetWest);

} // namespace qk::core::platform
