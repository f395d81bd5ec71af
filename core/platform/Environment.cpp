/*
 * Looks up the process's folders and environment variables, keeping no state of its own, so a
 * lookup repeated after a change sees the new value. The user data folder builds on the home
 * lookup, which asks the password database only when HOME is unset or empty. Paths are returned
 * without creating them, except the private temporary folder, which is made and checked on demand.
 */
#include "core/platform/Environment.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/FileSystem.h"

namespace qk::core::platform {

namespace {

// A folder that nobody but our user can plant files in.
bool _ownPrivateFolder(const std::string& path) {
    struct stat info = {};
    // lstat does not follow a final link, so a link planted under our name fails the folder test
    // even if its target is ours.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return false;
    }
    return (info.st_mode & 0777) == 0700 || ::chmod(path.c_str(), 0700) == 0;
}

} // namespace

std::string executablePath() {
    return linkTarget("/proc/self/exe");
}

std::string environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

bool setEnvironmentVariable(const char* name, const std::string& value) {
    return ::setenv(name, value.c_str(), 1) == 0;
}

std::string homeDirectory() {
    std::string home = environmentVariable("HOME");
    if (!home.empty()) {
        return home;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry = {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return std::string(found->pw_dir);
    }
    return std::string();
}

std::string userDataDirectory() {
    std::string data = environmentVariable("XDG_DATA_HOME");
    if (!data.empty() && data[0] == '/') {
        return data;
    }
    std::string home = homeDirectory();
    return home.empty() ? std::string() : home + "/.local/share";
}

std::string privateTempDirectory() {
    std::string runtime = environmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.empty() && runtime[0] == '/' && isDirectory(runtime)) {
        return runtime;
    }
    std::string base = environmentVariable("TMPDIR");
    if (base.empty() || base[0] != '/' || !isDirectory(base)) {
        base = "/tmp";
    }
    // "/var/tmp//" becomes "/var/tmp"; a lone "/" stays here and is dropped below, giving
    // "/zolv-1000" for uid 1000.
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    std::string folder = (base == "/" ? std::string() : base) + "/zolv-" + std::to_string(::geteuid());
    // EEXIST is no failure yet: whatever holds the name must still pass _ownPrivateFolder.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::string();
    }
    return _ownPrivateFolder(folder) ? folder : std::string();
}

std::string currentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            return std::string(buffer.data());
        }
        if (errno != ERANGE) {
            return std::string();
        }
        // ERANGE means the path did not fit, so the buffer doubles until it does.
        buffer.resize(buffer.size() * 2);
    }
}

bool setCurrentDirectory(const std::string& path) {
    return ::chdir(path.c_str()) == 0;
}

} // namespace qk::core::platform
