#include "webtask/service/McServerInstallService.h"

#include "core/Assert.h"
#include "core/Directory.h"
#include "core/File.h"
#include "core/Path.h"
#include "core/platform/FileSystem.h"
#include "net/URL.h"
#include "util/Properties.h"
#include "webtask/service/DownloadFile.h"
#include "webtask/service/IContext.h"
#include "webtask/service/Unzip.h"
#include "webtask/util/Paths.h"
#include "webtask/util/SettingKeys.h"

namespace webtask {

using qk::core::Array;
using qk::core::Directory;
using qk::core::Path;
using qk::core::String;

namespace {

constexpr char16_t ZIP_EXTENSION[] = u".zip";

// Only the name's side is lowered, so the extension passed in must be lower case and without its
// dot: "Paper.ZIP" matches u"zip".
bool _hasExtension(const String& name, const char16_t* extension) {
    return Path::extension(name).toLower() == extension;
}

// A package name names one file inside the packages folder.
bool _isPlainName(const String& name) {
    // Both separators are refused, so neither "a/b" nor "..\b" can leave the folder, and an
    // embedded NUL is refused because a C string would end there.
    return !name.isEmpty() && name != u"." && name != u".." && name.indexOf(u'/') < 0 &&
           name.indexOf(u'\\') < 0 && name.indexOf(u'\0') < 0;
}

} // namespace

McServerInstallService::McServerInstallService(IContext* context) : m_context(context) {
    QK_ASSERT(m_context);
}

McServerInstallService::~McServerInstallService() = default;

// The path returned need not exist; callers that need the archive itself test for it.
String McServerInstallService::packageFile(const String& name) {
    if (!_isPlainName(name)) {
        return String();
    }
    const String& folder = m_context->getPaths().SERVERS_DIR;
    String exact = folder + Path::separator + name + ZIP_EXTENSION;
    if (qk::core::File::exists(exact)) {
        return exact;
    }
    // Reached when ".zip" is not spelled in lower case. The name itself must still match letter
    // for letter: "Paper" finds "Paper.ZIP" but not "paper.ZIP".
    Array<String> files;
    Directory::listFiles(folder, &files, false);
    for (const String& file : files) {
        if (_hasExtension(file, u"zip") && Path::removeExtension(file) == name) {
            return folder + Path::separator + file;
        }
    }
    // Nothing is there yet, so this is the path a first download writes to.
    return exact;
}

String McServerInstallService::packageUrl(const String& name) {
    return m_context->getConfig().get(SettingKeys::RC_SERVERS_URL) + qk::net::URL::encode(name.toBinary()) +
           ZIP_EXTENSION;
}

bool McServerInstallService::download(const String& name) {
    m_error.clear();
    // An archive already present under another spelling of ".zip" is the target again, so a second
    // download does not aim at a new file beside it.
    const String file = packageFile(name);
    if (file.isEmpty()) {
        m_error = u"服务端下载失败！";
        return false;
    }
    return downloadFile(m_context, u"下载服务端", qk::net::URL(packageUrl(name)), file, u"服务端下载失败！",
                        &m_error);
}

bool McServerInstallService::isDownloaded(const String& name) {
    const String file = packageFile(name);
    return !file.isEmpty() && qk::core::File::exists(file);
}

void McServerInstallService::listDownloaded(Array<String>* names) {
    if (names == nullptr) {
        return;
    }
    names->clear();
    Array<String> files;
    Directory::listFiles(m_context->getPaths().SERVERS_DIR, &files, false);
    // The names go back into packageFile unchanged: "Paper.ZIP" is listed as "Paper", which the
    // search there resolves to the same archive.
    for (const String& file : files) {
        if (_hasExtension(file, u"zip")) {
            names->append(Path::removeExtension(file));
        }
    }
}

void McServerInstallService::deletePackage(const String& name) {
    const String file = packageFile(name);
    if (!file.isEmpty()) {
        qk::core::File::remove(file);
    }
}

bool McServerInstallService::install(const String& name) {
    m_error.clear();
    const String file = packageFile(name);
    if (file.isEmpty() || !qk::core::File::exists(file)) {
        m_error = u"安装包不存在！";
        return false;
    }
    const String& folder = m_context->getPaths().SERVER_DIR;
    return m_context->executeResult(u"正在解压服务端", [&] {
        Directory::makeDirectories(folder);
        if (!unzip(file, folder)) {
            m_error = u"服务端解压失败！";
            return false;
        }
        return true;
    });
}

// Stops at the first file that cannot be deleted and names it in the error text; files deleted
// before it stay deleted.
bool McServerInstallService::_removeFiles(bool jars) {
    const String& folder = m_context->getPaths().SERVER_DIR;
    Array<String> files;
    Directory::listFiles(folder, &files, false);
    for (const String& file : files) {
        // With jars true "eula.txt" is skipped (false against true); with jars false "server.jar"
        // is skipped.
        if (_hasExtension(file, u"jar") != jars) {
            continue;
        }
        if (!qk::core::File::remove(folder + Path::separator + file)) {
            m_error = String(u"文件无法删除: ") + file;
            return false;
        }
    }
    return true;
}

// Jars go first, so one that cannot be deleted ends the call while bin and libraries are still
// untouched.
bool McServerInstallService::uninstallCore() {
    if (!_removeFiles(true)) {
        return false;
    }
    const String& folder = m_context->getPaths().SERVER_DIR;
    for (const char16_t* core : {u"bin", u"libraries"}) {
        const String path = folder + Path::separator + core;
        // A link (to a library cache other servers share) goes itself:
        // emptying it would delete what lies behind it, outside the server.
        if (qk::core::platform::isLink(Path::toNative(path))) {
            qk::core::File::remove(path);
            continue;
        }
        Directory::clear(path);
        Directory::remove(path);
    }
    return true;
}

// The copy has to come last, or the deletions would take the fresh defaults too. When it fails,
// the old data is already gone.
bool McServerInstallService::clearData() {
    if (!_removeFiles(false)) {
        return false;
    }
    const String& folder = m_context->getPaths().SERVER_DIR;
    Array<String> folders;
    Directory::listDirectories(folder, &folders, false);
    for (const String& name : folders) {
        // These two belong to the server core, which uninstallCore removes.
        if (name == u"bin" || name == u"libraries") {
            continue;
        }
        const String path = folder + Path::separator + name;
        Directory::clear(path);
        Directory::remove(path);
    }
    if (!Directory::copy(m_context->getPaths().DEFAULT_DIR, folder)) {
        m_error = u"默认配置复制错误！";
        return false;
    }
    return true;
}

String McServerInstallService::findJar() {
    Array<String> files;
    Directory::listFiles(m_context->getPaths().SERVER_DIR, &files, false);
    // Walking backwards keeps the indexes still to come valid after a removal. For "a.jar",
    // "minecraft_server.jar", "readme.txt" the text file is dropped, the second is kept as a
    // fallback and "a.jar" is returned.
    for (int i = files.count() - 1; i >= 0; --i) {
        if (!_hasExtension(files[i], u"jar")) {
            files.removeRange(i, 1);
            continue;
        }
        if (files[i].indexOf(u"minecraft_server") < 0) {
            return files[i];
        }
    }
    // What is left here are jars with "minecraft_server" in their names; the first listed one is
    // taken.
    return files.isEmpty() ? String() : files[0];
}

} // namespace webtask
