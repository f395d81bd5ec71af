#include "webtask/service/McServerLaunchService.h"

#include <utility>

#include "core/Assert.h"
#include "core/File.h"
#include "core/Integer.h"
#include "core/Path.h"
#include "core/Strings.h"
#include "util/Properties.h"
#include "webtask/service/IContext.h"
#include "webtask/service/JavaInstallService.h"
#include "webtask/service/McServerInstallService.h"
#include "webtask/service/McServerLauncher.h"
#include "webtask/util/Paths.h"
#include "webtask/util/SettingKeys.h"

namespace webtask {

using qk::core::Path;
using qk::core::String;

namespace {

constexpr char16_t DEFAULT_JAVA_PARAMS[] = u" -Dlog4j.skipJansi=true";
// The leading blank is needed: this is appended straight after the "M" of the heap size.
constexpr char16_t AUTO_CONFIRM_OPTION[] = u" -Dfml.queryResult=confirm";

// A setting written elsewhere may hold "\\" separators.
bool _isFullPath(const String& path) {
    const String normalized = Path::normalize(path);
    return !normalized.isEmpty() && normalized[0] == u'/';
}

String _decimal(int value) {
    return qk::core::Integer(value).toString();
}

} // namespace

McServerLaunchService::McServerLaunchService(IContext* context)
    : McServerLaunchService(context, JavaInstallService::Machine::current()) {}

McServerLaunchService::McServerLaunchService(IContext* context, JavaInstallService::Machine machine)
    : m_context(context), m_machine(std::move(machine)), m_launcher(nullptr) {
    QK_ASSERT(m_context);
}

McServerLaunchService::~McServerLaunchService() = default;

bool McServerLaunchService::start(McServerLauncher* launcher) {
    m_error.clear();
    if (launcher == nullptr) {
        return false;
    }
    m_launcher = launcher;
    if (launcher->isRunning()) {
        m_error = u"服务器已经处于运行状态。";
        return false;
    }
    const String jar = resolveJar();
    if (jar.isEmpty()) {
        m_error = u"JAR核心未找到，请先安装或指定。";
        return false;
    }
    const qk::core::Strings versions(m_context->getPaths().JAVA_VERSIONS, u";");
    JavaInstallService java(m_context, m_machine);
    String home;
    if (!java.ensureJava(versions, &home)) {
        m_error = String(u"激活JAVA环境失败，请检查网络和系统环境。\r\n") + java.error();
        return false;
    }
    if (!buildCommandPrefix(JavaInstallService::javaExe(home))) {
        return false;
    }
    if (!launcher->start(jar, m_context->getAppProperties().get(SettingKeys::JAR_PARAMS))) {
        m_error = u"启动失败";
        return false;
    }
    return true;
}

String McServerLaunchService::configuredJar() {
    const String& setting = m_context->getAppProperties().get(SettingKeys::JAR_PATH);
    if (setting.isEmpty()) {
        return String();
    }
    if (_isFullPath(setting)) {
        return qk::core::File::exists(setting) ? setting : String();
    }
    const String inServer = m_context->getPaths().SERVER_DIR + u"/" + setting;
    return qk::core::File::exists(inServer) ? inServer : String();
}

String McServerLaunchService::resolveJar() {
    String configured = configuredJar();
    if (!configured.isEmpty()) {
        return configured;
    }
    const String found = McServerInstallService(m_context).findJar();
    if (found.isEmpty()) {
        return String();
    }
    const String question = String(u"当前设定的JAR核心无效！\r\n\r\n是否修正为：") + found + u"？";
    if (!m_context->question(u"询问", question)) {
        return String();
    }
    m_context->getAppProperties().set(SettingKeys::JAR_PATH, found);
    return m_context->getPaths().SERVER_DIR + u"/" + found;
}

McServerLaunchService::CommandPrefix McServerLaunchService::commandPrefix(const String& javaExe,
                                                                          const String& javaParams, int xmn,
                                                                          int xmx, bool autoConfirm) {
    const String params = javaParams.isEmpty() ? String(DEFAULT_JAVA_PARAMS) : javaParams;
    // The heap sizes follow the user's parameters, and Java takes the last of a repeated option,
    // so an -Xmx typed there gives way to this one. Empty parameters with 128 and 2048 give "
    // -Dlog4j.skipJansi=true -Xmn128M -Xmx2048M", which splits into three arguments after the
    // program.
    String options = params + u" -Xmn" + _decimal(xmn) + u"M -Xmx" + _decimal(xmx) + u"M";
    if (autoConfirm) {
        options.append(AUTO_CONFIRM_OPTION);
    }
    CommandPrefix prefix;
    prefix.text = String(u"\"") + javaExe + u"\" " + options + u" ";
    // The program path is one argument whatever it holds; the options are
    // the user's own text, split as a command line would split them.
    prefix.arguments.append(javaExe);
    for (const String& option : Path::splitCommandLine(options)) {
        prefix.arguments.append(option);
    }
    return prefix;
}

bool McServerLaunchService::buildCommandPrefix(const String& javaExe) {
    qk::util::Properties& settings = m_context->getAppProperties();
    int xmn = settings.get(SettingKeys::JAVA_XMN).toInt();
    int xmx = settings.get(SettingKeys::JAVA_XMX).toInt();
    if (xmx <= 0) {
        // Probed for this start only; the setting stays as the user left it.
        JavaInstallService java(m_context, m_machine);
        xmx = java.detectXmx(Path::parent(javaExe) + u"/java");
        if (xmx <= 0) {
            m_error = u"未能自动检测出JAVA的最大内存数值，请在主菜单进入【设置】界面手工填写。";
            return false;
        }
    }
    if (xmn <= 0) {
        xmn = DEFAULT_XMN;
    }
    const CommandPrefix prefix = commandPrefix(javaExe, settings.get(SettingKeys::JAVA_PARAMS), xmn, xmx,
                                               settings.get(SettingKeys::AUTO_CONFIRM).toBool());
    if (m_launcher != nullptr) {
        m_launcher->setCommandPrefix(prefix.text, prefix.arguments);
    }
    settings.set(SettingKeys::JAVA_DEBUG_LOG, prefix.text);
    return true;
}

} // namespace webtask
