#include "upgrader/UpgraderJob.h"

#include "core/Integer.h"
#include "core/Path.h"
#include "core/System.h"
#include "core/lang/LockGuard.h"
#include "core/lang/Process.h"
#include "core/lang/ProcessStartInfo.h"
#include "core/lang/Thread.h"
#include "net/URL.h"
#include "net/channel/HttpResponse.h"
#include "upgrader/DownloadList.h"
#include "upgrader/DownloadTask.h"
#include "upgrader/ExitCode.h"
#include "upgrader/HttpUrl.h"
#include "upgrader/Manifest.h"
#include "upgrader/ParallelDownloader.h"
#include "upgrader/RangeFetcher.h"
#include "util/RawHttpClient.h"
#include "webtask/util/UpgraderCommand.h"

namespace qk::upgrader {

using core::Array;
using core::Binary;
using core::LockGuard;
using core::String;

namespace {

const char16_t* const STAGE_MANIFEST = u"正在获取更新信息…";
const char16_t* const STAGE_COMPARE = u"正在检查文件…";
const char16_t* const STAGE_DOWNLOAD = u"正在下载…";
const char16_t* const STAGE_INSTALL = u"正在安装更新…";
const char16_t* const STAGE_RESTART = u"正在等待程序退出…";

} // namespace

UpgraderJob::UpgraderJob(const UpgraderOptions& options) : m_options(options) {}

UpgraderJob::~UpgraderJob() = default;

String UpgraderJob::folder() const {
    return m_options.dir.isEmpty() ? core::System::applicationDirectory()
                                   : core::Path::normalize(m_options.dir);
}

JobSnapshot UpgraderJob::snapshot() const {
    LockGuard guard(&m_lock);
    JobSnapshot copy = m_state;
    // While a downloader is registered its live progress is used, afterwards the states that
    // _transfer stored. Holding the lock keeps _transfer from destroying the downloader during the
    // call.
    if (m_downloader != nullptr) {
        copy.files = m_downloader->snapshot();
    }
    return copy;
}

void UpgraderJob::cancel() {
    // Set before the lock is taken, so no cancel is lost: either _transfer registers its
    // downloader later and sees the flag, or the downloader is already there and is cancelled
    // below.
    m_cancelled = true;
    LockGuard guard(&m_lock);
    if (m_downloader != nullptr) {
        m_downloader->cancel();
    }
}

void UpgraderJob::_setStage(const String& stage) {
    LockGuard guard(&m_lock);
    m_state.stage = stage;
}

int UpgraderJob::_failWith(int code, const String& message) {
    LockGuard guard(&m_lock);
    m_state.message = message;
    return code;
}

int UpgraderJob::run() {
    int code = ExitCode::BAD_COMMAND_LINE;
    if (m_options.action == webtask::UpgraderCommand::COMPARE_ACTION) {
        code = _compare();
    } else if (m_options.action == webtask::UpgraderCommand::UPGRADE_ACTION) {
        code = _upgrade();
    } else if (m_options.action == webtask::UpgraderCommand::DOWNLOAD_ACTION) {
        code = _download();
    }
    if (m_cancelled && code != ExitCode::OK && code != ExitCode::UPDATE_AVAILABLE) {
        code = ExitCode::CANCELLED;
    }
    LockGuard guard(&m_lock);
    if (code == ExitCode::CANCELLED) {
        m_state.message = String(u"已取消");
    }
    m_state.finished = true;
    m_state.exitCode = code;
    return code;
}

bool UpgraderJob::_fetch(const String& url, Binary* body, String* error) {
    net::URL parsed;
    if (!HttpUrl::parse(url, &parsed)) {
        *error = u"不支持的地址：" + url;
        return false;
    }
    util::RawHttpClient client(0);
    client.cancelCheck = [this](bool& cancel) { cancel = m_cancelled.load(); };
    // The count is tested after the request, so at least one is sent unless the job is already
    // cancelled. With 3 tries, the third failure returns without another pause.
    for (int attempt = 1; !m_cancelled; ++attempt) {
        net::HttpResponse response;
        if (client.get(parsed, &response, REQUEST_TIMEOUT_MS) && response.status >= 200 &&
            response.status < 300) {
            body->swap(response.body);
            return true;
        }
        *error = response.status < 0 ? String(u"连接服务器失败或超时")
                                     : u"服务器返回状态 " + core::Integer(response.status).toString();
        if (RangeFetcher::isPermanentStatus(response.status) || attempt >= m_options.tries) {
            return false;
        }
        // Short steps let a cancel end the pause early.
        for (int waited = 0; waited < RETRY_PAUSE_MS && !m_cancelled; waited += 10) {
            core::Thread::sleep(10);
        }
    }
    // Reached only through a cancel; run() replaces the caller's DOWNLOAD_FAILED with CANCELLED.
    return false;
}

int UpgraderJob::_loadManifest(Manifest* out) {
    _setStage(STAGE_MANIFEST);
    Binary body;
    String error;
    if (!_fetch(m_options.url, &body, &error)) {
        return _failWith(ExitCode::DOWNLOAD_FAILED, u"无法获取更新信息（" + error + u"）");
    }
    if (!out->parse(body)) {
        return _failWith(ExitCode::BAD_INPUT, out->error());
    }
    return ExitCode::OK;
}

int UpgraderJob::_compare() {
    Manifest manifest;
    const int code = _loadManifest(&manifest);
    if (code != ExitCode::OK) {
        return code;
    }
    _setStage(STAGE_COMPARE);
    return manifest.differing(folder()).isEmpty() ? ExitCode::OK : ExitCode::UPDATE_AVAILABLE;
}

int UpgraderJob::_upgrade() {
    Manifest manifest;
    int code = _loadManifest(&manifest);
    if (code != ExitCode::OK) {
        return code;
    }
    _setStage(STAGE_COMPARE);
    const String dir = folder();
    Array<DownloadTask> tasks;
    // Only files that differ become tasks. If none do, _transfer gets an empty list and returns
    // OK, and the program is still started.
    for (const ManifestEntry& entry : manifest.differing(dir)) {
        DownloadTask task;
        task.label = entry.path;
        task.url = entry.url;
        task.target = dir + u"/" + entry.path;
        task.sha256 = entry.sha256;
        task.mode = entry.mode;
        tasks.append(std::move(task));
    }
    // false holds back the renames until every file has arrived and passed its checks, so a failed
    // download leaves the targets as they were.
    code = _transfer(tasks, false);
    if (code != ExitCode::OK) {
        return code;
    }
    return _startProgram();
}

int UpgraderJob::_download() {
    _setStage(STAGE_DOWNLOAD);
    Array<DownloadTask> tasks;
    String error;
    if (!DownloadList::load(m_options.listFile, &tasks, &error)) {
        return _failWith(ExitCode::BAD_INPUT, error);
    }
    // true puts each file in place as soon as it is done, so those finished before a failure or a
    // cancel are kept.
    return _transfer(tasks, true);
}

int UpgraderJob::_transfer(const Array<DownloadTask>& tasks, bool installEach) {
    _setStage(STAGE_DOWNLOAD);
    ParallelDownloader downloader(tasks, m_options.threads, m_options.tries, installEach);
    {
        LockGuard guard(&m_lock);
        m_downloader = &downloader;
        // Catches a cancel that came before the downloader was registered and so could not reach
        // it.
        if (m_cancelled) {
            downloader.cancel();
        }
    }
    int code = downloader.run();
    if (code == ExitCode::OK && !installEach) {
        // Past this point a cancel no longer stops anything: a half-replaced
        // set of files would be worse than a finished one.
        _setStage(STAGE_INSTALL);
        code = downloader.install();
    }
    // The last states are copied and the pointer cleared under one lock, before the downloader
    // goes out of scope. The guard is declared later and so is released first; by the time the
    // destructor removes leftover temporary files, no other thread can reach the downloader.
    LockGuard guard(&m_lock);
    m_state.files = downloader.snapshot();
    m_downloader = nullptr;
    // The text for CANCELLED is set in run().
    if (code != ExitCode::OK && code != ExitCode::CANCELLED) {
        m_state.message = downloader.error();
    }
    return code;
}

int UpgraderJob::_startProgram() {
    if (m_options.run.isEmpty()) {
        return ExitCode::OK;
    }
    if (m_callerWait) {
        _setStage(STAGE_RESTART);
        // After the limit the program starts all the same: at worst it finds
        // the old one still closing, as it would without the wait.
        m_callerWait(CALLER_WAIT_MS);
    }
    core::ProcessStartInfo info;
    info.arguments.append(m_options.run);
    core::Process process;
    if (!process.start(info)) {
        return _failWith(ExitCode::RUN_FAILED, u"无法启动程序：" + m_options.run);
    }
    // The program outlives us: it is the one the user goes on with.
    process.closeHandles();
    return ExitCode::OK;
}

} // namespace qk::upgrader
