#pragma once

#include <string>

#include "core/platform/ProcessSpawn.h"

namespace qk::core::platform {

// The children of SpawnRequest::endWithParent. The kernel sends the
// parent-death signal when the thread that made the child ends, not the
// process, so every such child is forked by one thread that lives as long as
// the process, whichever thread asks; the signal (SIGTERM) is set in the
// child before its program runs. Safe from any thread; callers wait their
// turn.

// program: the resolved path of request.arguments[0]; argv: the arguments,
// null-terminated. The child's pid, or -1 when it could not be made, its
// program did not start (it is reaped then) or no such thread can be had.
int spawnEndingWithUs(const SpawnRequest& request, const std::string& program, char* const* argv);

} // namespace qk::core::platform
