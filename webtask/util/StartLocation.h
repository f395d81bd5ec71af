#pragma once

#include "core/String.h"

namespace webtask {

// Whether a program of ours (the main program, the launcher) was started from
// a temporary folder, as when it is opened straight from an archive: its
// settings and server would then vanish.
class StartLocation {
public:
    // programPath: the executable's full path. True when its ASCII lower case
    // contains "/temp/", or when its folder lies in tempDir (the value of
    // $TMPDIR, "/tmp" when unset or empty) or in /var/tmp.
    static bool isTemporary(const qk::core::String& programPath, const qk::core::String& tempDir);
    // This process's $TMPDIR ("/" separators), empty when unset.
    static qk::core::String tempDirVariable();
};

} // namespace webtask
