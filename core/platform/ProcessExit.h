#pragma once

namespace qk::core::platform {

// Ends the process at once with the exit code: no unwinding, no static
// destructors, no exit handlers and no flushing of C streams (the caller
// flushes what it needs). Any thread may call.
[[noreturn]] void exitAtOnce(int code);

} // namespace qk::core::platform
