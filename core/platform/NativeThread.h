#pragma once

namespace qk::core::platform {

// System threads for qk::core::Thread. Safe from any thread.

// Runs entry(argument) on a new detached thread (nothing joins it: the caller
// waits for its end by its own means), which holds an alternate signal stack
// for its life (SignalStack.h). False when no thread can be created.
bool startDetachedThread(void* (*entry)(void*), void* argument);

// The kernel's id of the calling thread (unique among the running threads of
// the system, unlike a process-local handle).
unsigned long long currentThreadId();

} // namespace qk::core::platform
