#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qk::core::platform {

// Child processes: posix_spawn, never a shell. Safe from any thread.

// What a child's standard stream gets, besides a descriptor of ours (>= 0).
constexpr int STREAM_INHERIT = -1;     // our own descriptor of the same number
constexpr int STREAM_NULL_DEVICE = -2; // /dev/null (read for 0, write for 1 and 2)

struct SpawnRequest {
    // argv; arguments[0] names the program: without "/" it is searched on
    // PATH only (absolute entries, never the current folder); with "/" a
    // relative name is taken against our current folder, before the child
    // changes to its working folder.
    std::vector<std::string> arguments;
    // Empty: the child starts in our current folder.
    std::string workingDirectory;
    int streams[3] = {STREAM_INHERIT, STREAM_INHERIT, STREAM_INHERIT};
    // The child leads a session of its own (setsid): no controlling terminal,
    // so a hang-up of ours never reaches it.
    bool newSession = false;
    // The child gets SIGTERM when this process ends, however it ends (a
    // crash, a kill): the parent-death signal, set in the child before its
    // program runs. The kernel sends it when the thread that made the child
    // ends, so such children are made by one thread kept for the life of the
    // process, whichever thread asks.
    bool endWithParent = false;
};

// Starts the child with our environment, exactly the descriptors 0, 1 and 2,
// every signal at its default and an empty signal mask. The process id, or -1
// when the program is missing, the working folder cannot be entered or
// /dev/null cannot be opened.
int spawnProcess(const SpawnRequest& request);

// The child's end, without waiting: 1 with *status (as waitpid gives it) when
// it has ended and is reaped now, 0 while it runs, -1 when pid is not our
// unreaped child.
int pollChild(int pid, int* status);

// The exit code a status of pollChild stands for: the code a child exited
// with, the number of the signal that killed it, 0 for anything else.
int exitCodeOf(int status);

// SIGKILL to a child that has not been reaped yet.
bool killChild(int pid);
// SIGTERM to a child that has not been reaped yet: asks it to end.
bool requestChildEnd(int pid);

// Runs body in a forked copy of this process and waits for it to end: the
// child's exit code (what body returned), or -1 when no child could be made
// or it did not exit by itself. The child leaves through exitAtOnce, so our
// static objects and exit handlers never run twice. Only for a process that
// runs one thread: the child holds a copy of the calling thread alone.
int runInForkedChild(const std::function<int()>& body);

// Hands an unreaped child to the reaper, which waits for its end in the
// background so that no zombie is left; the child is not signalled.
void adoptChild(int pid);

} // namespace qk::core::platform
