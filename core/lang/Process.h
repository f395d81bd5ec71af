#pragma once

#include <memory>

#include "core/String.h"

namespace qk::core {

struct ProcessStartInfo;

// One child process. The child's life is its own: it may end by itself, be
// killed, or outlive this object, which never kills it. A child that still
// runs when the object lets go of it is handed to a background reaper, so no
// zombie is left. One thread at a time; not copyable.
class Process {
public:
    // Reported by exitCode while the child runs.
    static constexpr int STILL_ACTIVE = 259;

    Process();
    virtual ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts the child (posix_spawn, never a shell). False while a child is
    // held, for a command line above 65534 units, an empty command, a missing
    // program or working folder, or when /dev/null cannot be opened; no child
    // is held then. A program name without "/" is searched on PATH only.
    bool start(const ProcessStartInfo& info);
    // No redirection, no show mode, our current folder.
    bool start(const String& commandLine);

    bool isStarted() const;
    // Looks without waiting; the exit status is kept once the child has ended.
    bool isRunning();
    // -1 when no child is held.
    int pid() const;
    // STILL_ACTIVE while running; the exit status after a normal end; the
    // signal number after a kill by a signal (so kill gives 9); 0 when no
    // child is held or nothing is known.
    int exitCode();
    // SIGKILL while the child has not been reaped; neither waits nor lets go.
    void kill();
    // SIGTERM while the child has not been reaped: asks it to end (a Java
    // program runs its shutdown hooks); neither waits nor lets go.
    void requestEnd();
    // Lets go of the child without ending it; a new start is possible.
    void closeHandles();

private:
    struct Record;
    std::unique_ptr<Record> m_record;

    void _poll();
};

} // namespace qk::core
