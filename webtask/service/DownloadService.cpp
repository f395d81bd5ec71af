#include "webtask/service/DownloadService.h"

#include "core/Any.h"
#include "core/Assert.h"
#include "core/Directory.h"
#include "core/File.h"
#include "core/Integer.h"
#include "core/JSON.h"
#include "core/Path.h"
#include "core/lang/Process.h"
#include "core/lang/ProcessStartInfo.h"
#include "core/lang/Thread.h"
#include "net/channel/HttpResponse.h"
#include "net/socket/IpAddress.h"
#include "util/RawHttpClient.h"
#include "webtask/service/IContext.h"
#include "webtask/util/Paths.h"
#include "webtask/util/UpgraderCommand.h"
#include "webtask/util/UpgraderExitCode.h"

namespace webtask {

using qk::core::Any;
using qk::core::Array;
using qk::core::Binary;
using qk::core::Dictionary;
using qk::core::File;
using qk::core::String;

namespace {

// The permission bits of the refreshed upgrader: a program, whatever the
// copy that replaced it carried.
constexpr int PROGRAM_MODE = 0755;

// "-" + name + "=" + value: one argument of the upgrader's command line.
String argument(const char16_t* name, const String& value) {
    return String(u"-") + name + u"=" + value;
}

String argument(const char16_t* name, int value) {
    return argument(name, qk::core::Integer(value).toString());
}

String quoted(const String& name, const String& value) {
    return name + u"=\"" + value + u"\"";
}

String exitText(const char16_t* prefix, int code) {
    return String(prefix) + qk::core::Integer(code).toString();
}

} // namespace

DownloadService::DownloadService(IContext* context) : m_context(context) {
    QK_ASSERT(m_context);
}

DownloadService::~DownloadService() = default;

String DownloadService::defaultBackupHost(const String& host) {
    return u"bak." + host;
}

bool DownloadService::httpGet(const qk::net::URL& url, Binary* body) {
    qk::util::RawHttpClient client(0);
    qk::net::HttpResponse response;
    if (!client.get(url, &response, GET_TIMEOUT_MS) || response.status < 200 || response.status > 299) {
        return false;
    }
    // The body is handed over only once the status has passed, so a failed try leaves the caller's
    // buffer as it was and httpGetWithBackup can give the same one to its second try.
    if (body != nullptr) {
        body->swap(response.body);
    }
    return true;
}

bool DownloadService::httpGetWithBackup(const qk::net::URL& url, Binary* body, const BackupHost& backup) {
    if (httpGet(url, body)) {
        return true;
    }
    // A server named by its address has no fallback name.
    const String name = url.host.substringBefore(u':');
    if (qk::net::IpAddress::isValid(name)) {
        return false;
    }
    // Only the host changes. "name:8080" is tested above as "name", but the mapping receives it
    // with its port, so the default gives "bak.name:8080". An empty backup function also means the
    // default.
    qk::net::URL other = url;
    other.host = backup ? backup(url.host) : defaultBackupHost(url.host);
    return httpGet(other, body);
}

// The three upgrader operations call this before they start the program, so the new copy is the
// one that runs. Comparing the whole contents avoids a rewrite when nothing has changed.
void DownloadService::_refreshUpgrader(const Paths& paths) {
    const Binary current = File::read(paths.UPGRADER_EXE);
    const Binary fresh = File::read(paths.UPGRADER_PACKAGE);
    if (current == fresh) {
        return;
    }
    // A failed copy (no package) leaves the upgrader as it is.
    if (File::copy(paths.UPGRADER_PACKAGE, paths.UPGRADER_EXE)) {
        File::setPermissions(paths.UPGRADER_EXE, PROGRAM_MODE);
    }
}

Array<String> DownloadService::_commonArguments(const char16_t* action, const String& caption) {
    Array<String> arguments;
    arguments.append(m_context->getPaths().UPGRADER_EXE);
    arguments.append(argument(UpgraderCommand::ACTION, String(action)));
    arguments.append(argument(UpgraderCommand::COLOR, m_context->getThemeColor()));
    arguments.append(argument(UpgraderCommand::CAPTION, caption));
    return arguments;
}

Array<String> DownloadService::compareArguments(const String& caption, const qk::net::URL& url,
                                                const String& dir, const String& compare) {
    Array<String> arguments = _commonArguments(UpgraderCommand::COMPARE_ACTION, caption);
    arguments.append(argument(UpgraderCommand::URL, url.toString()));
    arguments.append(argument(UpgraderCommand::DIR, dir));
    arguments.append(argument(UpgraderCommand::COMPARE, compare));
    return arguments;
}

Array<String> DownloadService::upgradeArguments(const String& caption, const qk::net::URL& url,
                                                const String& dir, const String& compare, const String& run) {
    Array<String> arguments = _commonArguments(UpgraderCommand::UPGRADE_ACTION, caption);
    arguments.append(argument(UpgraderCommand::URL, url.toString()));
    arguments.append(argument(UpgraderCommand::DIR, dir));
    arguments.append(argument(UpgraderCommand::COMPARE, compare));
    arguments.append(argument(UpgraderCommand::RUN, run));
    arguments.append(argument(UpgraderCommand::THREAD, THREADS));
    arguments.append(argument(UpgraderCommand::RETRY, RETRIES));
    return arguments;
}

Array<String> DownloadService::downloadArguments(const String& caption) {
    Array<String> arguments = _commonArguments(UpgraderCommand::DOWNLOAD_ACTION, caption);
    arguments.append(argument(UpgraderCommand::LIST_FILE, m_context->getPaths().DOWNLOAD_LIST_FILE));
    arguments.append(argument(UpgraderCommand::THREAD, THREADS));
    arguments.append(argument(UpgraderCommand::RETRY, RETRIES));
    return arguments;
}

String DownloadService::commandText(const Array<String>& arguments) {
    if (arguments.isEmpty()) {
        return String();
    }
    String text = u"\"" + arguments[0] + u"\" ";
    for (int i = 1; i < arguments.count(); ++i) {
        const String& argument = arguments[i];
        const int equals = argument.indexOf(u'=');
        // "-" and the argument's name.
        const String name = argument.left(equals);
        const auto is = [&name](const char16_t* option) { return name == String(u"-") + option; };
        // The counts stand unquoted, as does the action.
        const bool plain = equals < 0 || is(UpgraderCommand::ACTION) || is(UpgraderCommand::THREAD) ||
                           is(UpgraderCommand::RETRY);
        text += u" ";
        text += plain ? argument : quoted(name, argument.substring(equals + 1, argument.length()));
    }
    return text;
}

// launchDownload writes this text to DOWNLOAD_LIST_FILE, the same path that downloadArguments
// passes on, so the items travel by file and not on the command line.
String DownloadService::listText(const Array<FileItem>& list) {
    Array<Any> items;
    for (const FileItem& item : list) {
        Dictionary<Any> entry;
        entry[String(u"name")] = item.name;
        entry[String(u"save_file")] = item.save_file;
        entry[String(u"url")] = item.url.toString();
        items.append(Any(std::move(entry)));
    }
    String json;
    QK_ASSERT(qk::core::JSON::encode(items, &json, true));
    return json;
}

int DownloadService::_run(const Array<String>& arguments, bool hidden, bool wait) {
    qk::core::ProcessStartInfo info;
    // An argument list, never a command text to split: a caption, URL or
    // path holding quotes or blanks stays one argument.
    info.arguments = arguments;
    if (hidden) {
        info.useShowMode = true;
        info.showMode = qk::core::ProcessStartInfo::HIDDEN;
    }
    qk::core::Process process;
    if (!process.start(info)) {
        return -1;
    }
    if (!wait) {
        return UpgraderExitCode::OK;
    }
    while (process.isRunning()) {
        qk::core::Thread::sleep(POLL_MS);
    }
    return process.exitCode();
}

bool DownloadService::_result(int code, const char16_t* notStarted, const char16_t* cancelled,
                              const char16_t* otherCode) {
    if (code < 0) {
        m_error = String(notStarted);
        return false;
    }
    if (code == UpgraderExitCode::OK) {
        return true;
    }
    m_error = code == UpgraderExitCode::CANCELLED ? String(cancelled) : exitText(otherCode, code);
    return false;
}

bool DownloadService::compareUpgrade(const String& caption, const qk::net::URL& url, const String& dir,
                                     const String& compare, bool* available) {
    if (available == nullptr) {
        return false;
    }
    _refreshUpgrader(m_context->getPaths());
    m_error.clear();
    const Array<String> arguments = compareArguments(caption, url, dir, compare);
    return m_context->executeResult(caption, [this, &arguments, available] {
        const int code = _run(arguments, true, true);
        if (code < 0) {
            m_error = String(u"检测进程启动失败！");
            return false;
        }
        if (code == UpgraderExitCode::UPDATE_AVAILABLE || code == UpgraderExitCode::OK) {
            *available = code == UpgraderExitCode::UPDATE_AVAILABLE;
            return true;
        }
        m_error = exitText(u"检测进程返回错误代码：", code);
        return false;
    });
}

bool DownloadService::launchUpgrade(const String& caption, const qk::net::URL& url, const String& dir,
                                    const String& compare, const String& run, bool wait) {
    _refreshUpgrader(m_context->getPaths());
    m_error.clear();
    const Array<String> arguments = upgradeArguments(caption, url, dir, compare, run);
    return m_context->executeResult(caption, [this, &arguments, &dir, wait] {
        // An empty dir names no folder to create; the argument is still passed on as it is.
        if (!dir.isEmpty()) {
            qk::core::Directory::makeDirectories(dir);
        }
        return _result(_run(arguments, false, wait), u"更新进程启动失败！", u"已取消更新",
                       u"更新进程返回错误代码：");
    });
}

bool DownloadService::launchDownload(const String& caption, const Array<FileItem>& list) {
    const Paths& paths = m_context->getPaths();
    _refreshUpgrader(paths);
    m_error.clear();
    // A list that cannot be written is a download that cannot start; it
    // must not end the program.
    const String listFile = paths.DOWNLOAD_LIST_FILE;
    // The folder comes first, since the list cannot be written into a missing one. All this
    // happens on the calling thread before the waiting dialog opens, and a failed write gives the
    // same text as a process that did not start.
    qk::core::Directory::makeDirectories(qk::core::Path::parent(listFile));
    if (!File::write(listFile, listText(list).toBinary())) {
        m_error = String(u"下载进程启动失败！");
        return false;
    }
    const Array<String> arguments = downloadArguments(caption);
    return m_context->executeResult(caption, [this, &arguments] {
        return _result(_run(arguments, false, true), u"下载进程启动失败！", u"已取消下载",
                       u"下载进程返回错误代码：");
    });
}

bool DownloadService::download(const String& caption, const qk::net::URL& url, const String& saveFile) {
    m_error.clear();
    return m_context->executeResult(caption, [this, &url, &saveFile] {
        // The whole body is held in memory and written only after a GET has succeeded, so a failed
        // download leaves an existing saveFile alone. The message names the URL or the file,
        // depending on which step failed.
        Binary body;
        if (!httpGetWithBackup(url, &body)) {
            m_error = String(u"下载失败：") + url.toString();
            return false;
        }
        if (!File::write(saveFile, body)) {
            m_error = String(u"保存文件失败：") + saveFile;
            return false;
        }
        return true;
    });
}

} // namespace webtask
