#pragma once

namespace qk::core::platform {

// SIGINT and SIGTERM as requests to stop, taken on one thread of the
// program's choosing instead of interrupting whichever thread they hit.
// Block them from main before any thread starts (threads inherit the mask),
// then poll waitForStopSignal.
void blockStopSignals();
// Waits up to ms for SIGINT or SIGTERM; true when one arrived.
bool waitForStopSignal(int ms);

} // namespace qk::core::platform
