/*
 * Decides from path text alone whether a program sits in a temporary folder. The path is
 * normalized first, then tested for a "/temp/" part and for lying under two base folders.
 */
#include "webtask/util/StartLocation.h"

#include "core/Path.h"
#include "core/platform/Environment.h"

namespace webtask {

using qk::core::String;

namespace {

// The folder is base itself or lies below it.
bool isWithin(const String& folder, String base) {
    base.trimRight(u'/');
    if (base.isEmpty()) {
        // The root itself is no temporary folder.
        return false;
    }
    // The added slash keeps the match on whole folder names: "/tmp/x" lies within "/tmp",
    // "/tmpfiles" does not.
    const String prefix = base + u"/";
    return folder == base || folder.left(prefix.length()) == prefix;
}

} // namespace

bool StartLocation::isTemporary(const String& programPath, const String& tempDir) {
    const String path = qk::core::Path::normalize(programPath);
    if (path.toLower().indexOf(String(u"/temp/")) >= 0) {
        return true;
    }
    const String folder = qk::core::Path::parent(path);
    const String temp = tempDir.isEmpty() ? String(u"/tmp") : qk::core::Path::normalize(tempDir);
    return isWithin(folder, temp) || isWithin(folder, String(u"/var/tmp"));
}

String StartLocation::tempDirVariable() {
    return qk::core::Path::fromNative(qk::core::platform::environmentVariable("TMPDIR"));
}

} // namespace webtask
