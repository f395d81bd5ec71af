/*
 * Finds a Java runtime whose version is on an accepted list, installs one when none fits, and
 * measures how much heap a runtime can start with. ensureJava tries the configured path, then the
 * homes on the system and under JAVA_DIR, and last downloads and unpacks accepted[0]. Versions
 * come from running a candidate with -version and reading its banner, so a search costs a process
 * start per home until the first choice turns up. Download, unpacking and the final check work
 * together through paths derived from the same version text.
 */
#include "webtask/service/JavaInstallService.h"

#include "core/Any.h"
#include "core/Assert.h"
#include "core/Directory.h"
#include "core/File.h"
#include "core/Integer.h"
#include "core/Path.h"
#include "net/URL.h"
#include "util/Properties.h"
#include "webtask/service/Client.h"
#include "webtask/service/DownloadFile.h"
#include "webtask/service/ExecCapture.h"
#include "webtask/service/IContext.h"
#include "webtask/service/SystemJavaHomes.h"
#include "webtask/service/Unzip.h"
#include "webtask/util/Paths.h"
#include "webtask/util/UtilService.h"
#include "webtask/util/WinReg.h"

namespace webtask {

using qk::core::Array;
using qk::core::String;

namespace {

constexpr char16_t JAVA_REGISTRY_KEY[] = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment";
constexpr char16_t JAVA_HOME_VALUE[] = u"JavaHome";

// Both banners are in lower case because they are searched for in output that has been lower-cased
// first.
constexpr char16_t JAVA_BANNER[] = u"java version";
constexpr char16_t OPENJDK_BANNER[] = u"openjdk version";

// zipName, installDir and installedHomes must share this word, or a runtime unpacked by install
// would be missed by the next search.
String _architecture() {
    return UtilService::is64BitSystem() ? String(u"x64") : String(u"x86");
}

// What the runtime prints for "-version", with the options before it.
String _probe(const String& javaExe, const String& option) {
    Array<String> arguments;
    arguments.append(javaExe);
    if (!option.isEmpty()) {
        arguments.append(option);
    }
    arguments.append(u"-version");
    // Java prints its version on standard error; execCapture reads both streams through one pipe.
    // Empty text can mean a failed start or a run past the time limit.
    return execCapture(arguments);
}

} // namespace

JavaInstallService::JavaInstallService(IContext* context) : m_context(context) {
    QK_ASSERT(m_context);
}

JavaInstallService::~JavaInstallService() = default;

String JavaInstallService::javaExe(const String& home) {
    return home.isEmpty() ? String() : home + u"/bin/java";
}

String JavaInstallService::zipName(const String& version) {
    return String(u"jre") + version + u"_" + _architecture() + u".zip";
}

String JavaInstallService::zipPath(const String& version) {
    return m_context->getPaths().JAVA_DIR + qk::core::Path::separator + zipName(version);
}

String JavaInstallService::installDir(const String& version) {
    return m_context->getPaths().JAVA_DIR + u"/jre" + version + qk::core::Path::separator + _architecture();
}

bool JavaInstallService::hasVersionBanner(const String& lowerOutput) {
    return lowerOutput.indexOf(JAVA_BANNER) >= 0 || lowerOutput.indexOf(OPENJDK_BANNER) >= 0;
}

bool JavaInstallService::ensureJava(const Array<String>& accepted, String* home) {
    m_error.clear();
    // The setting holds the path of the java program, so two parents lead to its home:
    // "/jre/bin/java" gives "/jre/bin", then "/jre".
    const String& configured = m_context->getAppProperties().get(Client::JAVA_PATH_KEY);
    if (!configured.isEmpty()) {
        // The user's own runtime wins unchecked: home/bin/java.
        if (home != nullptr) {
            *home = qk::core::Path::parent(qk::core::Path::parent(configured));
        }
        return true;
    }
    // accepted[0] is read further down as the version to install, so the list must have an entry.
    if (accepted.isEmpty()) {
        m_error = u"可接受的JRE版本列表为空，请检查配置！";
        return false;
    }
    const String found = findHome(accepted);
    if (!found.isEmpty()) {
        if (home != nullptr) {
            *home = found;
        }
        return true;
    }
    const String& version = accepted[0];
    // Each step leaves its own message in m_error, so a failure needs no further text here.
    // install unpacks what download stored under the same zipPath.
    if (!download(version) || !install(version)) {
        return false;
    }
    // The archive is dropped only after it has been unpacked. The java program is then looked for
    // separately, since an archive can unpack without error and still hold a different folder
    // layout.
    qk::core::File::remove(zipPath(version));
    const String installed = installDir(version);
    if (!qk::core::File::exists(javaExe(installed))) {
        m_error = u"JRE安装后却并未找到相关路径！";
        return false;
    }
    if (home != nullptr) {
        *home = installed;
    }
    return true;
}

String JavaInstallService::findHome(const Array<String>& accepted) {
    return findHome(accepted, registryHomes(), installedHomes());
}

String JavaInstallService::findHome(const Array<String>& accepted, const Array<String>& registry,
                                    const Array<String>& installed) {
    String best;
    // The index in accepted of the best home so far, -1 for none. With accepted 1.8, 11.0, 17.0, a
    // 17.0 home gives 2, a later 11.0 home replaces it with 1, and a 1.8 home ends the search.
    int bestPosition = -1;
    for (const Array<String>* list : {&registry, &installed}) {
        for (const String& home : *list) {
            const int position = accepted.indexOf(getJavaVersion(home));
            if (position < 0) {
                continue;
            }
            // No later home can do better, and stopping saves a process start for each one left.
            if (position == 0) {
                return home;
            }
            // The strict comparison keeps the earlier home on a tie, so for the same version the
            // registry list wins over the installed one.
            if (bestPosition < 0 || position < bestPosition) {
                best = home;
                bestPosition = position;
            }
        }
    }
    return best;
}

Array<String> JavaInstallService::registryHomes() {
    Array<String> homes;
    Array<String> keys;
    WinReg(JAVA_REGISTRY_KEY).enumKeys(&keys);
    for (const String& key : keys) {
        const String home = qk::core::Any::toString(
            WinReg(String(JAVA_REGISTRY_KEY) + u"\\" + key).getValue(JAVA_HOME_VALUE));
        // Several version keys can point to one home, and a duplicate would make findHome run the
        // same program twice.
        if (!home.isEmpty() && homes.indexOf(home) < 0) {
            homes.append(home);
        }
    }
    // This system has no registry: its runtimes are found where its
    // packages and its user put them.
    for (const String& home : SystemJavaHomes::list()) {
        if (homes.indexOf(home) < 0) {
            homes.append(home);
        }
    }
    return homes;
}

Array<String> JavaInstallService::installedHomes() {
    const String& root = m_context->getPaths().JAVA_DIR;
    Array<String> names;
    qk::core::Directory::listDirectories(root, &names, false);
    Array<String> homes;
    for (const String& name : names) {
        // The folder is not checked for a runtime here. When nothing starts there, getJavaVersion
        // gives empty text, which findHome passes over as long as accepted has no empty entry.
        homes.append(root + qk::core::Path::separator + name + qk::core::Path::separator + _architecture());
    }
    return homes;
}

String JavaInstallService::getJavaVersion(const String& home) {
    if (home.isEmpty()) {
        return String();
    }
    const String output = _probe(javaExe(home), String()).toLower();
    if (output.isEmpty()) {
        return String();
    }
    int at = output.indexOf(JAVA_BANNER);
    int length = String(JAVA_BANNER).length();
    if (at < 0) {
        at = output.indexOf(OPENJDK_BANNER);
        length = String(OPENJDK_BANNER).length();
    }
    // Without a banner the full version stays empty and the result is ".".
    String full;
    if (at >= 0) {
        full = output.substring(at + length, output.length()).substringAfter(u'"').substringBefore(u'"');
    }
    // "1.8.0_292" leaves "8.0_292", cut to "8.0" and then "8", which gives "1.8"; "17.0.2" gives
    // "17.0". Entries of accepted must have this two-part form to match.
    String minor = full.substringAfter(u'.');
    minor.keepBefore(u'_');
    minor.keepBefore(u'.');
    return full.substringBefore(u'.') + u"." + minor;
}

int JavaInstallService::detectXmx(const String& javaExe) {
    m_error.clear();
    // A plain run first shows that this is a Java runtime at all, before up to 29 trial starts on
    // a 64-bit system (4096 down to 512 by 128) or 9 on a 32-bit one.
    if (javaExe.isEmpty() || !hasVersionBanner(_probe(javaExe, String()).toLower())) {
        return -1;
    }
    const int start = UtilService::is64BitSystem() ? XMX_START_64 : XMX_START_32;
    int result = -1;
    m_context->pending(String(), [&] {
        // Going down from the largest size makes the first one that works the answer. Java reports
        // a heap it cannot reserve with a text containing "Error", which matches after
        // lower-casing.
        for (int size = start; size >= XMX_MIN; size -= XMX_STEP) {
            const String option = String(u"-Xmx") + qk::core::Integer(size).toString() + u"M";
            const String output = _probe(javaExe, option).toLower();
            // No answer (a runtime that did not start or was stopped at the
            // time limit) is no proof that the size works.
            if (!output.isEmpty() && output.indexOf(u"error") < 0) {
                result = size;
                return;
            }
        }
    });
    return result;
}

bool JavaInstallService::download(const String& version) {
    m_error.clear();
    // The setting and the archive name are joined with nothing between them, so the setting has to
    // bring its own trailing separator.
    const qk::net::URL url(m_context->getConfig().get(u"jre_url") + zipName(version));
    return downloadFile(m_context, u"下载JAVA运行时环境", url, zipPath(version), u"JRE文件下载失败！",
                        &m_error);
}

bool JavaInstallService::install(const String& version) {
    m_error.clear();
    const String archive = zipPath(version);
    const String folder = installDir(version);
    return m_context->executeResult(u"解压JAVA", [&] {
        qk::core::Directory::makeDirectories(folder);
        if (!unzip(archive, folder)) {
            m_error = u"JRE文件解压失败！";
            return false;
        }
        return true;
    });
}

} // namespace webtask
