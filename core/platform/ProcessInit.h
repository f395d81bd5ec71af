#pragma once

namespace qk::core::platform {

// The process set-up that every main() (the program's, the launcher's and each
// test binary's) runs first, before any thread or descriptor exists:
// - descriptors 0, 1 and 2 are opened on /dev/null when they are closed, so a
//   pipe or file opened later never lands on a standard stream that a child
//   would then inherit by accident;
// - SIGPIPE is ignored: a write to a child or peer that has just gone must fail
//   with EPIPE, not end the program;
// - the soft limit of open descriptors is raised to min(hard limit, 65536),
//   never lowered (the tunnel engine keeps one socket per relayed connection).
// Safe to call more than once; call it from the main thread only.
void initProcess();

} // namespace qk::core::platform
