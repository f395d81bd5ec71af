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
// killed instance dies with that process. Main thread only.
class SingleInstance {
public:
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
    // come to the front ("ACTIVED" in the signal file).
    void signalRunningInstance();

private:
    const webtask::Paths m_paths;
    std::unique_ptr<qk::core::RandomAccessFile> m_lock;
};
