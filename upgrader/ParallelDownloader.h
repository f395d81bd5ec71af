#pragma once

#include <atomic>

#include "core/Array.h"
#include "core/String.h"
#include "core/lang/CriticalSection.h"
#include "upgrader/DownloadTask.h"
#include "upgrader/TransferState.h"

namespace qk::core {
class Thread;
}

namespace qk::util {
class RawHttpClient;
}

namespace qk::upgrader {

// Downloads a set of files on a few worker threads, each file into a
// temporary file beside its target ("<target>.part") that takes the target's
// place only once it is complete and, where a SHA-256 is given, checked, so
// a partial or wrong file never stands at a target. The first failure or a
// cancel ends the run; the temporary files of that run are removed then.
//
// run() blocks its caller; cancel() and snapshot() may be called from any
// thread meanwhile.
class ParallelDownloader {
public:
    // Pause between two tries of a file, so a server that is restarting or
    // a line that dropped gets a moment.
    static constexpr int RETRY_PAUSE_MS = 1000;
    // How long a connection is kept for the next piece of the same server.
    static constexpr int KEEP_ALIVE_MS = 15000;

    // threads: downloads at once (at least 1); tries: failed requests a file
    // may have before it counts as failed (at least 1). installEach: a file
    // replaces its target as soon as it is complete; otherwise every file
    // waits in its temporary file until install().
    ParallelDownloader(const core::Array<DownloadTask>& tasks, int threads, int tries, bool installEach);
    // Removes temporary files that were not installed.
    ~ParallelDownloader();
    ParallelDownloader(const ParallelDownloader&) = delete;
    ParallelDownloader& operator=(const ParallelDownloader&) = delete;

    // An ExitCode: OK, CANCELLED, DOWNLOAD_FAILED, CHECKSUM_MISMATCH or
    // WRITE_FAILED (error() tells which file and why).
    int run();
    // After a run that returned OK without installEach: renames every
    // temporary file over its target, in task order. WRITE_FAILED at the
    // first rename that fails (the files before it are in place).
    int install();
    // Any thread; run() ends within about 10 ms of a request.
    void cancel();

    // Any thread: one entry per task, in task order.
    core::Array<TransferState> snapshot() const;
    // The first failure's text.
    core::String error() const;

    static core::String temporaryPath(const core::String& target);

private:
    void _work();
    // A failed file's code (OK when it arrived or the run was stopped).
    int _download(int index, util::RawHttpClient* client);
    int _finishFile(int index);
    void _fail(int code, const core::String& error);
    // Marks the file failed with the progress it reached, then fails the
    // run; returns code.
    int _failFile(int index, long long received, long long total, int failures, int code,
                  const core::String& error);
    void _setState(int index, TransferState::Phase phase, long long received, long long total, int failures);
    bool _pause(int ms) const;
    void _removeTemporaries();

    core::Array<DownloadTask> m_tasks;
    int m_threads;
    int m_tries;
    bool m_installEach;

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_next{0};

    mutable core::CriticalSection m_lock;
    // Guarded by m_lock.
    core::Array<TransferState> m_states;
    core::Array<bool> m_installed;
    int m_code = 0;
    core::String m_error;
};

} // namespace qk::upgrader
