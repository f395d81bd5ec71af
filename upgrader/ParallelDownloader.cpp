/*
 * Downloads a list of files on worker threads, which claim task indexes from one atomic counter so
 * that no two of them take the same file. A claimed task passes piece by piece through
 * RangeFetcher into its temporary file, then through the checksum, the permission bits and, with
 * installEach, the rename over its target. Workers record progress and the first error under
 * m_lock, while an atomic stop flag ends their loops. Neither the counter nor the flags are reset,
 * so an object serves one run(); install() follows it when the renames were held back.
 */
#include "upgrader/ParallelDownloader.h"

#include <algorithm>
#include <memory>

#include "core/Directory.h"
#include "core/File.h"
#include "core/Path.h"
#include "core/lang/LockGuard.h"
#include "core/lang/Thread.h"
#include "upgrader/ExitCode.h"
#include "upgrader/RangeFetcher.h"
#include "upgrader/Sha256.h"
#include "util/RawHttpClient.h"

namespace qk::upgrader {

using core::Array;
using core::LockGuard;
using core::String;

ParallelDownloader::ParallelDownloader(const Array<DownloadTask>& tasks, int threads, int tries,
                                       bool installEach)
    : m_tasks(tasks), m_threads(std::max(threads, 1)), m_tries(std::max(tries, 1)),
      m_installEach(installEach) {
    // Both arrays get one entry per task here and keep that length, so a worker can index them
    // with its task number.
    for (const DownloadTask& task : m_tasks) {
        TransferState state;
        state.label = task.label;
        m_states.append(state);
        m_installed.append(false);
    }
}

ParallelDownloader::~ParallelDownloader() {
    _removeTemporaries();
}

String ParallelDownloader::temporaryPath(const String& target) {
    return target + u".part";
}

void ParallelDownloader::cancel() {
    // Set before m_stop: a worker that ends because of m_stop then leaves run() a true
    // m_cancelled, and the run reports CANCELLED instead of OK with files lacking.
    m_cancelled = true;
    m_stop = true;
}

Array<TransferState> ParallelDownloader::snapshot() const {
    LockGuard guard(&m_lock);
    return m_states;
}

String ParallelDownloader::error() const {
    LockGuard guard(&m_lock);
    return m_error;
}

void ParallelDownloader::_fail(int code, const String& error) {
    {
        LockGuard guard(&m_lock);
        // Several workers may fail at nearly the same time. Only the first one's code and text are
        // kept, so the two belong together.
        if (m_code == ExitCode::OK) {
            m_code = code;
            m_error = error;
        }
    }
    m_stop = true;
}

int ParallelDownloader::_failFile(int index, long long received, long long total, int failures, int code,
                                  const String& error) {
    _setState(index, TransferState::Phase::FAILED, received, total, failures);
    _fail(code, error);
    return code;
}

void ParallelDownloader::_setState(int index, TransferState::Phase phase, long long received, long long total,
                                   int failures) {
    LockGuard guard(&m_lock);
    TransferState& state = m_states[index];
    state.phase = phase;
    state.received = received;
    state.total = total;
    state.failures = failures;
}

int ParallelDownloader::run() {
    // No more threads than files: 8 threads for 3 tasks start 3 workers, and an empty list starts
    // none and gives OK.
    const int count = std::min(m_threads, m_tasks.count());
    Array<std::unique_ptr<core::Thread>> workers;
    for (int i = 0; i < count; ++i) {
        auto worker = std::make_unique<core::Thread>();
        if (!worker->start([this] { _work(); })) {
            _fail(ExitCode::DOWNLOAD_FAILED, u"无法启动下载线程");
            break;
        }
        workers.append(std::move(worker));
    }
    // The workers use this object and may hold temporary files open, so all that were started are
    // joined before anything is removed. After a failed start the joins end soon, because _fail
    // has set m_stop.
    for (auto& worker : workers) {
        worker->join();
    }
    // A cancel wins over a stored failure and also counts when it comes after the last file. Files
    // that installEach has already put in place stay there.
    if (m_cancelled) {
        _removeTemporaries();
        return ExitCode::CANCELLED;
    }
    int code = ExitCode::OK;
    {
        LockGuard guard(&m_lock);
        code = m_code;
    }
    if (code != ExitCode::OK) {
        _removeTemporaries();
    }
    return code;
}

void ParallelDownloader::_work() {
    // One client a thread: a client serves one request at a time, and its
    // kept connection carries the thread's next piece.
    util::RawHttpClient client(KEEP_ALIVE_MS);
    // Hands the stop flag to the client, so that a request under way can be given up as well as
    // the loops here.
    client.cancelCheck = [this](bool& cancel) { cancel = m_stop.load(); };
    while (!m_stop) {
        // fetch_add gives the value before the increment. With 3 tasks the claims 0, 1 and 2 are
        // work, and a claim of 3 or more means that nothing is left.
        const int index = m_next.fetch_add(1);
        if (index >= m_tasks.count()) {
            return;
        }
        const int code = _download(index, &client);
        if (code != ExitCode::OK) {
            return;
        }
    }
}

// Sleeps in steps of 10 ms so that a stop cuts the pause short; false when it did.
bool ParallelDownloader::_pause(int ms) const {
    for (int waited = 0; waited < ms; waited += 10) {
        if (m_stop) {
            return false;
        }
        core::Thread::sleep(10);
    }
    return !m_stop;
}

int ParallelDownloader::_download(int index, util::RawHttpClient* client) {
    const DownloadTask& task = m_tasks[index];
    const String temporary = temporaryPath(task.target);
    if (!core::Directory::makeDirectories(core::Path::parent(task.target))) {
        return _failFile(index, 0, -1, 0, ExitCode::WRITE_FAILED,
                         u"无法创建文件夹：" + core::Path::parent(task.target));
    }
    RangeFetcher fetcher(task.url, temporary);
    // Counted over the whole file and not reset by a piece that succeeds: with 3 tries the third
    // failed request ends the file, however many pieces arrived in between.
    int failures = 0;
    _setState(index, TransferState::Phase::RUNNING, 0, -1, 0);
    while (!fetcher.isComplete()) {
        if (m_stop) {
            // Stopped, not failed: the run's code comes from m_cancelled or from the worker that
            // called _fail.
            return ExitCode::OK;
        }
        const bool ok = fetcher.fetchNext(client);
        // A request that broke off because of the stop is not counted as a failure.
        if (!ok && !m_stop) {
            ++failures;
        }
        _setState(index, TransferState::Phase::RUNNING, fetcher.received(), fetcher.total(), failures);
        if (ok || m_stop) {
            continue;
        }
        // A refusal or a write error ends the file at the first failure; only RETRYABLE uses up
        // the tries.
        if (fetcher.failure() != RangeFetcher::Failure::RETRYABLE || failures >= m_tries) {
            const int code = fetcher.failure() == RangeFetcher::Failure::WRITE ? ExitCode::WRITE_FAILED
                                                                               : ExitCode::DOWNLOAD_FAILED;
            return _failFile(index, fetcher.received(), fetcher.total(), failures, code,
                             u"下载失败：" + task.label + u"（" + fetcher.error() + u"）");
        }
        _pause(RETRY_PAUSE_MS);
    }
    // Closed first, because _finishFile opens the same path for the checksum and then renames it.
    fetcher.close();
    return _finishFile(index);
}

int ParallelDownloader::_finishFile(int index) {
    const DownloadTask& task = m_tasks[index];
    const String temporary = temporaryPath(task.target);
    const long long size = core::File::size(temporary);
    if (!task.sha256.isEmpty()) {
        String actual;
        // The texts are compared exactly, so the expected digest must be lower-case like the one
        // from hexOfFile. A file that cannot be read counts as a mismatch too.
        if (!Sha256::hexOfFile(temporary, &actual) || actual != task.sha256) {
            core::File::remove(temporary);
            return _failFile(index, size, size, 0, ExitCode::CHECKSUM_MISMATCH,
                             u"文件校验失败：" + task.label);
        }
    }
    // Done before the rename, so the target appears with its final permissions. A negative mode
    // leaves them as they are.
    if (task.mode >= 0 && !core::File::setPermissions(temporary, task.mode)) {
        return _failFile(index, size, size, 0, ExitCode::WRITE_FAILED, u"无法设置文件权限：" + task.target);
    }
    if (m_installEach) {
        if (!core::File::replace(temporary, task.target)) {
            return _failFile(index, size, size, 0, ExitCode::WRITE_FAILED, u"无法保存文件：" + task.target);
        }
        // This guard ends with the block, before m_lock is taken again below.
        LockGuard guard(&m_lock);
        m_installed[index] = true;
    }
    LockGuard guard(&m_lock);
    m_states[index].phase = TransferState::Phase::DONE;
    return ExitCode::OK;
}

// Marks each file right after its rename. If the second of three renames fails, the first file
// stays in place, and the destructor removes the other two temporary files.
int ParallelDownloader::install() {
    for (int i = 0; i < m_tasks.count(); ++i) {
        {
            LockGuard guard(&m_lock);
            if (m_installed[i]) {
                continue;
            }
        }
        if (!core::File::replace(temporaryPath(m_tasks[i].target), m_tasks[i].target)) {
            _fail(ExitCode::WRITE_FAILED, u"无法替换文件：" + m_tasks[i].target);
            return ExitCode::WRITE_FAILED;
        }
        LockGuard guard(&m_lock);
        m_installed[i] = true;
    }
    return ExitCode::OK;
}

// Must not run while workers write: run() calls it after the joins, and the destructor calls it
// again for files that were complete but not installed.
void ParallelDownloader::_removeTemporaries() {
    for (int i = 0; i < m_tasks.count(); ++i) {
        bool installed = false;
        {
            LockGuard guard(&m_lock);
            installed = m_installed[i];
        }
        const String temporary = temporaryPath(m_tasks[i].target);
        if (!installed && core::File::exists(temporary)) {
            core::File::remove(temporary);
        }
    }
}

} // namespace qk::upgrader
