#include "core/platform/Permissions.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace qk::core::platform {

namespace {

bool makeOne(const std::string& path, mode_t mode) {
    return ::mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

} // namespace

bool makePrivateFolder(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    for (std::string::size_type slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        // Parents as any folder is made (the umask decides): only the last one is ours alone.
        makeOne(path.substr(0, slash), 0777);
    }
    if (!makeOne(path, 0700)) {
        return false;
    }
    struct stat info = {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return false;
    }
    return (info.st_mode & 07777) == 0700 || ::chmod(path.c_str(), 0700) == 0;
}

bool makePrivateFile(int fd) {
    return fd >= 0 && ::fchmod(fd, 0600) == 0;
}

} // namespace qk::core::platform
