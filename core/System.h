#pragma once

#include "core/String.h"

namespace qk::core {

// Where the program runs. Every folder comes without a trailing "/"; an empty
// text means it could not be found. Safe from any thread, except
// setCurrentDirectory.
class System {
public:
    // Full path of the running executable.
    static String applicationPath();
    // Its folder.
    static String applicationDirectory();
    // Application data of the user: $XDG_DATA_HOME when set and absolute,
    // else $HOME/.local/share.
    static String appDataDirectory();
    // The folder for data of all users; the same folder as appDataDirectory,
    // because the program writes below it as an ordinary user.
    static String commonAppDataDirectory();
    // A temporary folder that only this user can write (see
    // platform::privateTempDirectory).
    static String tempDirectory();

    // Milliseconds on the monotonic clock (the one Timer uses).
    static long long tickCount();

    // The folder of the system's programs: "/usr/bin".
    static String systemDirectory();
    // The root of the system's file tree: "/".
    static String systemDrive();
    // The user's home folder.
    static String userProfileDirectory();
    // Application data that stays on this machine; the same folder as
    // appDataDirectory.
    static String localAppDataDirectory();
    static String currentDirectory();
    // Changes the folder of the whole process: only while no other thread
    // works with relative paths.
    static bool setCurrentDirectory(const String& path);
};

} // namespace qk::core
