#pragma once

#include <memory>

#include "webtask/util/Paths.h"

namespace qk::core {
class RandomAccessFile;
}

// One running instance per user: the lock file zolv.lock in the per-user home
// folder, opened close-on-exec (a game server started by us never inherits
// it) and held with an exclusive lock while the program runs. Only the
// instance that holds it deletes the file, when it lets go; a lock left by a
// killed instance dies with that process. A second instance asks the running
// one to come to the front through the signal file app_actived.tmp, which the
// running one's tick tests and clears. Main thread only (the GUI thread).
class SingleInstance {
public:
    // What the signal file holds: these seven bytes, no line end.
    static constexpr char SIGNAL_TEXT[] = "ACTIVED";

    explicit SingleInstance(const webtask::Paths& paths);
    // Lets go of the lock and deletes the file when this instance held it.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Makes sure the home folder exists, private to its user (0700), and
    // takes the lock (the file 0600). False when another instance holds it or
    // the folder cannot be written: either way this instance must not run.
    bool acquire();
    bool isHeld() const;
    // What a second instance does before it leaves: asks the running one to
    // come to the front (SIGNAL_TEXT in the signal file, written over
    // whatever it held).
    void signalRunningInstance();
    // The running instance's side: whether a second one has asked (the
    // signal file exists as a file), and taking the request away.
    static bool isSignalled(const webtask::Paths& paths);
    static void clearSignal(const webtask::Paths& paths);

private:
    const webtask::Paths m_paths;
    std::unique_ptr<qk::core::RandomAccessFile> m_lock;
};
