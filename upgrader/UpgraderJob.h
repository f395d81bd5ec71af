#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "core/Binary.h"
#include "core/lang/CriticalSection.h"
#include "upgrader/IJobProgress.h"
#include "upgrader/UpgraderOptions.h"

namespace qk::upgrader {

class Manifest;
class ParallelDownloader;
struct DownloadTask;

// One run of the program's action:
// - compare: fetches the manifest and answers UPDATE_AVAILABLE when a file
//   of the folder is missing or differs, OK when all match;
// - upgrade: fetches the files that differ, checks each SHA-256, and only
//   when all arrived and match puts them in place and starts the program to
//   run;
// - download: fetches the files of the list file, each into place as soon
//   as it is complete.
// run() blocks its thread (a worker of the window, or main without one);
// snapshot() and cancel() may come from any thread.
class UpgraderJob : public IJobProgress {
public:
    // Pause between two tries of the manifest.
    static constexpr int RETRY_PAUSE_MS = 1000;
    static constexpr int REQUEST_TIMEOUT_MS = 60000;
    // How long the program to run waits for the caller to end: the main
    // program holds its single-instance lock until it has closed (logout,
    // tunnels stopped), and a copy started before then would only signal it
    // and exit.
    static constexpr int CALLER_WAIT_MS = 30000;

    // Waits up to the milliseconds given for the process that started the
    // upgrader to end.
    using CallerWait = std::function<void(int limitMs)>;

    explicit UpgraderJob(const UpgraderOptions& options);
    ~UpgraderJob() override;
    UpgraderJob(const UpgraderJob&) = delete;
    UpgraderJob& operator=(const UpgraderJob&) = delete;

    // The exit code (ExitCode); the failure text is in the snapshot.
    int run();

    JobSnapshot snapshot() const override;
    void cancel() override;

    // The folder compare and upgrade work on: -dir, or the program's own.
    core::String folder() const;

    // Called on run's thread before the program to run starts; none: it
    // starts at once. Set before run.
    void setCallerWait(CallerWait wait) { m_callerWait = std::move(wait); }

private:
    int _compare();
    int _upgrade();
    int _download();
    int _loadManifest(Manifest* out);
    bool _fetch(const core::String& url, core::Binary* body, core::String* error);
    int _transfer(const core::Array<DownloadTask>& tasks, bool installEach);
    int _startProgram();
    int _failWith(int code, const core::String& message);
    void _setStage(const core::String& stage);

    UpgraderOptions m_options;
    CallerWait m_callerWait;
    std::atomic<bool> m_cancelled{false};

    mutable core::CriticalSection m_lock;
    // Guarded by m_lock. The downloader of the running transfer; the job
    // owns it while it runs.
    ParallelDownloader* m_downloader = nullptr;
    JobSnapshot m_state;
};

} // namespace qk::upgrader
