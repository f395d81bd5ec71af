#pragma once

#include "core/String.h"

// The server jar a user picks by hand in the version dialog: where the file
// chooser opens, and what "jar.path" keeps of the choice. Any thread.
class JarChoice {
public:
    // The folder of the configured jar; the server folder when the setting
    // names no folder (empty, or a bare name within the server folder).
    static qk::core::String startFolder(const qk::core::String& jarSetting,
                                        const qk::core::String& serverDir);
    // A jar directly in the server folder is kept as its bare name (the start
    // service looks for it there); any other as the path that was chosen.
    // Linux names are case-sensitive, so the folders must match exactly.
    static qk::core::String settingFor(const qk::core::String& chosen, const qk::core::String& serverDir);
};
