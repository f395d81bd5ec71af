#pragma once

// The named paths of a program installed in one folder, with its application
// data and temporary folders below it, so nothing touches $HOME. Used by the
// service tests and by qk_service_cli --root.

#include <string>

#include <sys/stat.h>

#include "core/Directory.h"
#include "core/Path.h"
#include "core/String.h"
#include "webtask/util/Paths.h"

namespace qk::test {

// root: the program folder (absolute, without a trailing "/").
inline webtask::Paths::Roots sandboxRoots(const core::String& root) {
    return webtask::Paths::Roots{root, root + u"/appdata", root + u"/appdata", root + u"/temp"};
}

inline webtask::Paths sandboxPaths(const core::String& root, const core::String& apiHost) {
    return webtask::Paths(sandboxRoots(root), apiHost);
}

// Creates what the program's start-up would: the program folder, the private
// per-user home and the temporary folder. False when one cannot be made.
inline bool makeSandboxFolders(const webtask::Paths& paths) {
    bool ok = core::Directory::makeDirectories(paths.APP_DIR);
    ok = core::Directory::makeDirectories(paths.USER_DIR) && ok;
    ok = ::chmod(core::Path::toNative(paths.USER_DIR).c_str(), 0700) == 0 && ok;
    return core::Directory::makeDirectories(paths.TEMP_DIR) && ok;
}

} // namespace qk::test
