#pragma once

namespace qk::core::platform {

// Milliseconds on the monotonic clock from an arbitrary origin; never goes back
// and ignores changes of the wall clock. 0 when the clock cannot be read.
// Any thread may call.
long long monotonicMillis();

} // namespace qk::core::platform
