#pragma once

#include "core/String.h"

namespace webtask {

// Every named folder, file and address of the program, computed from four
// base folders and the web API's host. Nothing is normalised, checked or
// created here: whoever writes into a folder creates it. A plain value;
// copies are independent and read-only, so any thread may read one.
//
// The program reaches one process-wide set through paths() (see
// PathRegistry); services get theirs from their IContext, so a test can give
// each context a set of its own below a sandbox.
class Paths {
public:
    // The four base folders, each without a trailing "/".
    struct Roots {
        // The executable's folder.
        qk::core::String programDir;
        // Per-user application data.
        qk::core::String appDataDir;
        // Application data of all users.
        qk::core::String commonAppDataDir;
        // The temporary folder; trailing separators are removed when the set
        // is built.
        qk::core::String tempDir;

        // The folders the system reports (qk::core::System).
        static Roots fromSystem();
    };

    // The name of the per-user home folder and of the folders whose name
    // makes their parent the root of the server, players and schedules.
    static constexpr char16_t HOME_FOLDER_NAME[] = u"ZOLV";
    static constexpr char16_t PROGRAM_FOLDER_NAME[] = u".zolv";
    static constexpr char16_t BIN_FOLDER_NAME[] = u"bin";

    // apiHost: host or host:port of the account web API.
    Paths(const Roots& roots, const qk::core::String& apiHost);

    // The base folders the set was built from: the executable's folder and
    // the temporary folder without trailing separators.
    const qk::core::String APP_DIR;
    const qk::core::String TEMP_DIR;

    // In their order of construction; a later one may use an earlier one.
    const qk::core::String JAVA_DIR;
    const qk::core::String ROOT_DIR;
    const qk::core::String USER_DIR;
    const qk::core::String MODSLIB_DIR;
    const qk::core::String SERVERS_DIR;
    const qk::core::String SERVER_DIR;
    const qk::core::String PLAYERS_DIR;
    const qk::core::String SCHEDULES_DIR;
    const qk::core::String DEFAULT_DIR;
    const qk::core::String CONFIG_FILE;
    const qk::core::String PROPERTIES_FILE;
    const qk::core::String USER_PROPERTIES_FILE;
    const qk::core::String APP_ACTIVED_FILE;
    const qk::core::String BANNED_IPS_FILE;
    const qk::core::String BANNED_PLAYERS_FILE;
    // "http://" + the API host + "/user_api/".
    const qk::core::String API_URL;
    // Accepted Java runtime versions, most preferred first, ";" between them.
    const qk::core::String JAVA_VERSIONS;

    // Read only by the start-up code: the single-instance lock file.
    const qk::core::String LOCK_FILE;
    // Read only by the upgrader driver: a fresh copy of the upgrader that an
    // update may leave beside the executable, the upgrader that is run, and
    // the list of files handed to it for a batch download.
    const qk::core::String UPGRADER_PACKAGE;
    const qk::core::String UPGRADER_EXE;
    const qk::core::String DOWNLOAD_LIST_FILE;
    // Read only by the login dialog: the key that protects the remembered
    // password, in the home folder and outside every settings file.
    const qk::core::String PASSWORD_KEY_FILE;

    // The executable's folder, or its parent when the folder's name, in ASCII
    // lower case, is ".zolv" or "bin" (empty when it has no parent).
    static qk::core::String rootOf(const qk::core::String& programDir);
    // base + "/" + name, without doubling the separator of a base that ends in
    // one (the file-system root).
    static qk::core::String join(const qk::core::String& base, const char16_t* name);
};

// The process-wide set: built on first use from the system's folders and
// HostSettings::apiHost(), unless installPaths gave one before. Any thread.
const Paths& paths();
// Installs the process-wide set; false, changing nothing, once it exists.
bool installPaths(const Paths& set);

} // namespace webtask
