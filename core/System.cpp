/*
 * Answers questions about folders, paths and time by asking the platform layer on each call and
 * turning native paths into Strings; no result is kept here.
 */
#include "core/System.h"

#include <string>

#include "core/Path.h"
#include "core/platform/Clock.h"
#include "core/platform/Environment.h"

namespace qk::core {

namespace {

// Folders are handed out without a trailing "/"; the root stays "/".
String _folder(std::string native) {
    // The size test comes first, so back() is never called on an empty string; "/tmp//" becomes
    // "/tmp".
    while (native.size() > 1 && native.back() == '/') {
        native.pop_back();
    }
    return Path::fromNative(native);
}

} // namespace

String System::applicationPath() {
    // No slashes are stripped, since this names a file, not a folder.
    return Path::fromNative(platform::executablePath());
}

String System::applicationDirectory() {
    return Path::parent(applicationPath());
}

String System::appDataDirectory() {
    return _folder(platform::userDataDirectory());
}

String System::commonAppDataDirectory() {
    return _folder(platform::userDataDirectory());
}

String System::tempDirectory() {
    return _folder(platform::privateTempDirectory());
}

long long System::tickCount() {
    // Passes on the full 64-bit count, whereas Timer keeps only its low 32 bits.
    return platform::monotonicMillis();
}

String System::systemDirectory() {
    return String(u"/usr/bin");
}

String System::systemDrive() {
    return String(Path::separator);
}

String System::userProfileDirectory() {
    return _folder(platform::homeDirectory());
}

String System::localAppDataDirectory() {
    return _folder(platform::userDataDirectory());
}

String System::currentDirectory() {
    return _folder(platform::currentDirectory());
}

bool System::setCurrentDirectory(const String& path) {
    return platform::setCurrentDirectory(Path::toNativeFolder(path));
}

} // namespace qk::core
