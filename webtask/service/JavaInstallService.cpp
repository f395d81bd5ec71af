#include "webtask/service/JavaInstallService.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "core/Any.h"
#include "core/Assert.h"
#include "core/Directory.h"
#include "core/File.h"
#include "core/Integer.h"
#include "core/Path.h"
#include "core/platform/Machine.h"
#include "net/URL.h"
#include "util/Properties.h"
#include "webtask/service/DownloadFile.h"
#include "webtask/service/ExecCapture.h"
#include "webtask/service/IContext.h"
#include "webtask/service/SystemJavaHomes.h"
#include "webtask/service/Unzip.h"
#include "webtask/util/Paths.h"
#include "webtask/util/SettingKeys.h"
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

JavaInstallService::Machine JavaInstallService::Machine::current() {
    Machine machine;
    machine.systemHomes = &JavaInstallService::registryHomes;
    machine.architecture = qk::core::platform::machineName();
    machine.memoryMb = qk::core::platform::physicalMemoryBytes() / (1024 * 1024);
    return machine;
}

JavaInstallService::JavaInstallService(IContext* context) : JavaInstallService(context, Machine::current()) {}

JavaInstallService::JavaInstallService(IContext* context, Machine machine)
    : m_context(context), m_machine(std::move(machine)) {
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
    const String& configured = m_context->getAppProperties().get(SettingKeys::JAVA_PATH);
    if (!configured.isEmpty()) {
        // The user's own runtime wins unchecked: home/bin/java.
        if (home != nullptr) {
            *home = qk::core::Path::parent(qk::core::Path::parent(configured));
        }
        return true;
    }
    if (accepted.isEmpty()) {
        m_error = u"可接受的JRE版本列表为空，请检查配置！";
        return false;
    }
    const JavaChoice::Decision decision = JavaChoice::decide(
        m_machine.architecture, accepted, _runtimes(accepted, _systemHomes(), installedHomes()));
    if (decision.kind == JavaChoice::Kind::FOUND) {
        if (home != nullptr) {
            *home = decision.home;
        }
        return true;
    }
    if (decision.kind == JavaChoice::Kind::UNAVAILABLE) {
        m_error = NO_RUNTIME_TEXT;
        return false;
    }
    const String& version = accepted[0];
    if (!download(version) || !install(version)) {
        return false;
    }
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
    return findHome(accepted, _systemHomes(), installedHomes());
}

String JavaInstallService::findHome(const Array<String>& accepted, const Array<String>& registry,
                                    const Array<String>& installed) {
    return JavaChoice::pick(accepted, _runtimes(accepted, registry, installed));
}

Array<String> JavaInstallService::_systemHomes() const {
    return m_machine.systemHomes ? m_machine.systemHomes() : Array<String>();
}

Array<JavaRuntime> JavaInstallService::_runtimes(const Array<String>& accepted, const Array<String>& registry,
                                                 const Array<String>& installed) {
    Array<JavaRuntime> runtimes;
    for (const Array<String>* list : {&registry, &installed}) {
        for (const String& home : *list) {
            JavaRuntime runtime{home, getJavaVersion(home)};
            const bool mostPreferred = !accepted.isEmpty() && runtime.version == accepted[0];
            runtimes.append(std::move(runtime));
            // Nothing found later can beat it.
            if (mostPreferred) {
                return runtimes;
            }
        }
    }
    return runtimes;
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
    if (javaExe.isEmpty() || !hasVersionBanner(_probe(javaExe, String()).toLower())) {
        return -1;
    }
    // Sizes above the cap are never tried: the probe's answer is held to it.
    const int start =
        std::min(UtilService::is64BitSystem() ? XMX_START_64 : XMX_START_32, heapCap(m_machine.memoryMb));
    int result = -1;
    m_context->pending(String(), [&] {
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

int JavaInstallService::heapCap(long long memoryMb) {
    if (memoryMb <= 0) {
        return INT_MAX;
    }
    const long long half = memoryMb / 2 / XMX_CAP_STEP * XMX_CAP_STEP;
    return half < XMX_MIN ? XMX_MIN : static_cast<int>(std::min<long long>(half, INT_MAX));
}

bool JavaInstallService::download(const String& version) {
    m_error.clear();
    const qk::net::URL url(m_context->getConfig().get(SettingKeys::JRE_URL) + zipName(version));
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
