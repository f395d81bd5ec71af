#pragma once

#include "core/String.h"

// The game server's log and crash-dump files, which the console page deletes
// before a start when the user asks for it ("console.clear_log"). Any thread.
class ServerLogFiles {
public:
    // A path relative to the server folder names a log: its extension
    // (after the last ".", or the whole path without one), lower-cased, is
    // "log" or "mdmp", or the lower-cased path ends with ".log.gz".
    static bool isLogFile(const qk::core::String& relativePath);
    // Deletes every log file below the folder, sub-folders included;
    // failures are skipped. Gives the number deleted.
    static int removeAll(const qk::core::String& serverDir);
};
