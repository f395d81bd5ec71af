#pragma once

#include <functional>

#include "core/Array.h"
#include "core/Binary.h"
#include "core/String.h"
#include "net/URL.h"

namespace webtask {

class IContext;
class Paths;

// Drives the outside upgrader program (UPGRADER_EXE beside the executable)
// for the update check, the upgrade and batch downloads: builds its command
// lines, refreshes it from a fresh copy an update may leave beside it, runs
// it behind the context's waiting dialog and turns its exit codes into
// results and messages. Also a plain HTTP GET with a fallback host for small
// texts such as the package index.
//
// Built on the stack for each use. The three upgrader runs wait on the
// waiting dialog's worker thread; error() is read by the caller after they
// return. The GETs block their caller for up to 60 s a try.
class DownloadService {
public:
    // One entry of a batch download.
    struct FileItem {
        // The callers of this system leave it empty.
        qk::core::String name;
        qk::net::URL url;
        qk::core::String save_file;
    };

    // Maps a host ("name" or "name:port") to the host of its one fallback
    // try; tests give one that needs no name lookup.
    using BackupHost = std::function<qk::core::String(const qk::core::String& host)>;

    // The upgrader's settings (its command line and exit codes are
    // UpgraderCommand and UpgraderExitCode).
    static constexpr int THREADS = 10;
    static constexpr int RETRIES = 99;
    static constexpr int GET_TIMEOUT_MS = 60000;
    // How often a running upgrader is looked at.
    static constexpr int POLL_MS = 100;

    // A null context is an assertion failure.
    explicit DownloadService(IContext* context);
    virtual ~DownloadService();
    DownloadService(const DownloadService&) = delete;
    DownloadService& operator=(const DownloadService&) = delete;

    // Asks the upgrader, hidden, whether the folder differs from the release
    // at url; *available is true for its code 102, false for 0. False on any
    // other code or when it does not start; null available gives false at
    // once.
    bool compareUpgrade(const qk::core::String& caption, const qk::net::URL& url, const qk::core::String& dir,
                        const qk::core::String& compare, bool* available);
    // Starts the upgrader to bring dir (created first) up to the release at
    // url and start run afterwards. Without wait, true once it started.
    bool launchUpgrade(const qk::core::String& caption, const qk::net::URL& url, const qk::core::String& dir,
                       const qk::core::String& compare, const qk::core::String& run, bool wait);
    // Writes the list file and has the upgrader fetch every item. Whether
    // the files arrived is for the caller to test.
    bool launchDownload(const qk::core::String& caption, const qk::core::Array<FileItem>& list);
    // Behind the waiting dialog: the GET with fallback host, the body
    // written to saveFile.
    bool download(const qk::core::String& caption, const qk::net::URL& url, const qk::core::String& saveFile);

    // The failure text of the last operation.
    const qk::core::String& error() const { return m_error; }

    // One GET without keep-alive: true only for a status from 200 to 299,
    // whose body then goes to body (when not null).
    static bool httpGet(const qk::net::URL& url, qk::core::Binary* body);
    // httpGet, and when it fails and the host is not a dotted IPv4 address,
    // one more try on the fallback host ("bak." in front of the host name,
    // the port kept, unless backup says otherwise).
    static bool httpGetWithBackup(const qk::net::URL& url, qk::core::Binary* body,
                                  const BackupHost& backup = defaultBackupHost);
    static qk::core::String defaultBackupHost(const qk::core::String& host);

    // The argument lists the upgrader is started with (the program first),
    // and the same as one command text for display: the program in double
    // quotes, then each argument after a blank, values in double quotes.
    qk::core::Array<qk::core::String> compareArguments(const qk::core::String& caption,
                                                       const qk::net::URL& url, const qk::core::String& dir,
                                                       const qk::core::String& compare);
    qk::core::Array<qk::core::String> upgradeArguments(const qk::core::String& caption,
                                                       const qk::net::URL& url, const qk::core::String& dir,
                                                       const qk::core::String& compare,
                                                       const qk::core::String& run);
    qk::core::Array<qk::core::String> downloadArguments(const qk::core::String& caption);
    static qk::core::String commandText(const qk::core::Array<qk::core::String>& arguments);
    // The list file's text: a pretty JSON array of {"name", "save_file",
    // "url"} objects, keys in that order.
    static qk::core::String listText(const qk::core::Array<FileItem>& list);

private:
    // UPGRADER_EXE is replaced by UPGRADER_PACKAGE when their bytes differ;
    // it stays runnable whatever mode the package had.
    static void _refreshUpgrader(const Paths& paths);
    // Starts the upgrader and, with wait, waits for its exit code (-1 when it
    // did not start).
    static int _run(const qk::core::Array<qk::core::String>& arguments, bool hidden, bool wait);
    // The result of an upgrade or download run's exit code (-1: not
    // started), with the matching text in error.
    bool _result(int code, const char16_t* notStarted, const char16_t* cancelled, const char16_t* otherCode);
    qk::core::Array<qk::core::String> _commonArguments(const char16_t* action,
                                                       const qk::core::String& caption);

    IContext* m_context;
    qk::core::String m_error;
};

} // namespace webtask
