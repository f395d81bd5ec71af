#pragma once

namespace qk::core::platform {

// Milliseconds on the monotonic clock from an arbitrary origin; never goes back
// and ignores changes of the wall clock. 0 when the clock cannot be read.
// Any thread may call.
long long monotonicMillis();

// Test seam: lets time pass without waiting. Moves the monotonic clock above
// and the wall clock of LocalTime (currentTime, in whole seconds of the shift)
// forward by ms for the rest of the process; a negative ms is ignored, so
// neither clock ever goes back. The program never calls it. Any thread.
void advanceClocksForTesting(long long ms);
// Milliseconds added so far by advanceClocksForTesting.
long long clockShiftMillis();

} // namespace qk::core::platform
