/*
 * Computes the program's folders, files and API address from four base folders and a host, by
 * joining strings. The process-wide set lives in a registry that builds it from the system's
 * folders on the first call of paths(), unless installPaths() supplied one earlier.
 */
#include "webtask/util/Paths.h"

#include "core/Path.h"
#include "core/System.h"
#include "webtask/util/HostSettings.h"
#include "webtask/util/PathRegistry.h"

namespace webtask {

using qk::core::Path;
using qk::core::String;

namespace {

String withoutTrailingSeparators(const String& folder) {
    String out = Path::normalize(folder);
    // A folder that is just "/" becomes empty here; join() then still yields "/name" for it.
    out.trimRight(u'/');
    return out;
}

String apiUrlOf(const String& host) {
    String url(u"http://");
    url.append(host);
    url.append(u"/user_api/");
    return url;
}

PathRegistry& processRegistry() {
    // Built on first use and never destroyed, so a static destructor of
    // another file can still read the paths at exit.
    static PathRegistry* registry =
        new PathRegistry([] { return Paths(Paths::Roots::fromSystem(), HostSettings::apiHost()); });
    return *registry;
}

} // namespace

Paths::Roots Paths::Roots::fromSystem() {
    // Filled by position: the order must match the fields of Roots, and as all four are strings
    // the compiler would not notice a swap.
    return Roots{qk::core::System::applicationDirectory(), qk::core::System::appDataDirectory(),
                 qk::core::System::commonAppDataDirectory(), qk::core::System::tempDirectory()};
}

// Members are initialised in the order the header declares them, whatever the order of this list.
// ROOT_DIR reads APP_DIR, and SERVERS_DIR reads USER_DIR, so moving a declaration above one it
// uses would read a string not yet constructed.
Paths::Paths(const Roots& roots, const String& apiHost)
    : APP_DIR(roots.programDir), TEMP_DIR(withoutTrailingSeparators(roots.tempDir)),
      JAVA_DIR(join(roots.commonAppDataDir, u"Oracle/Java-PE")), ROOT_DIR(rootOf(APP_DIR)),
      USER_DIR(join(roots.appDataDir, HOME_FOLDER_NAME)), MODSLIB_DIR(join(USER_DIR, u"modslib")),
      SERVERS_DIR(join(USER_DIR, u"servers")), SERVER_DIR(join(ROOT_DIR, u"server")),
      PLAYERS_DIR(join(ROOT_DIR, u"players")), SCHEDULES_DIR(join(ROOT_DIR, u"schedules")),
      DEFAULT_DIR(join(APP_DIR, u"default")), CONFIG_FILE(join(APP_DIR, u"config.cfg")),
      PROPERTIES_FILE(join(APP_DIR, u"properties.cfg")),
      USER_PROPERTIES_FILE(join(USER_DIR, u"properties.cfg")),
      APP_ACTIVED_FILE(join(USER_DIR, u"app_actived.tmp")), BANNED_IPS_FILE(join(APP_DIR, u"banned-ips.txt")),
      BANNED_PLAYERS_FILE(join(APP_DIR, u"banned-players.txt")), API_URL(apiUrlOf(apiHost)),
      JAVA_VERSIONS(u"1.8;1.7"), LOCK_FILE(join(USER_DIR, u"zolv.lock")),
      UPGRADER_PACKAGE(join(APP_DIR, u"Upgrader.ex_")), UPGRADER_EXE(join(APP_DIR, u"Upgrader")),
      DOWNLOAD_LIST_FILE(join(TEMP_DIR, u"download_list.json")),
      PASSWORD_KEY_FILE(join(USER_DIR, u"password.key")) {}

String Paths::rootOf(const String& programDir) {
    // "/opt/app/bin" and "/opt/app/Bin" both give "/opt/app", while "/opt/app" is returned
    // unchanged.
    const String name = Path::name(programDir).toLower();
    if (name == String(PROGRAM_FOLDER_NAME) || name == String(BIN_FOLDER_NAME)) {
        return Path::parent(programDir);
    }
    return programDir;
}

String Paths::join(const String& base, const char16_t* name) {
    String out = base;
    // "/opt" with "server" gives "/opt/server", and "/" gives "/server". An empty base also gets
    // the separator, so the result is then a path from the root, not a relative one.
    if (out.isEmpty() || out[out.length() - 1] != u'/') {
        out.append(u'/');
    }
    out.append(name);
    return out;
}

const Paths& paths() {
    return processRegistry().get();
}

bool installPaths(const Paths& set) {
    // Has to come before the first paths() call, which would fix the system's set.
    return processRegistry().install(set);
}

} // namespace webtask
