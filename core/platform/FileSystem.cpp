#include "core/platform/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/Descriptor.h"

namespace qk::core::platform {

namespace {

// A path replaced between our open and our lock is retried this often; more
// would only mean that someone keeps swapping the file on purpose.
constexpr int LOCK_ATTEMPTS = 3;

// Room a link's text is first read into; most targets are far shorter, and a
// longer one only costs another read.
constexpr std::size_t LINK_TEXT_START = 256;

int _open(const char* path, int flags, mode_t mode = 0) {
    for (;;) {
        int fd = ::open(path, flags, mode);
        if (fd >= 0 || errno != EINTR) {
            return fd;
        }
    }
}

bool _lockExclusive(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

bool _samePathAndDescriptor(const std::string& path, int fd) {
    struct stat byPath = {};
    struct stat byFd = {};
    return ::stat(path.c_str(), &byPath) == 0 && ::fstat(fd, &byFd) == 0 && byPath.st_dev == byFd.st_dev &&
           byPath.st_ino == byFd.st_ino;
}

std::string _parentOf(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string _nameOf(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name beside target that no one else uses: the process id and a counter
// keep parallel copies apart, O_EXCL / EEXIST checks catch the rest.
std::string _siblingName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    char suffix[48];
    std::snprintf(suffix, sizeof(suffix), ".%d.%u.part", static_cast<int>(::getpid()), counter.fetch_add(1));
    return _parentOf(target) + "/." + _nameOf(target) + suffix;
}

// A fresh file beside target with the mode's bits, filled by write, flushed
// to the disk when sync asks for it and renamed over target; removed again on
// any failure.
bool _replaceThroughSibling(const std::string& target, int mode, bool sync,
                            const std::function<bool(int)>& write) {
    std::string temporary = _siblingName(target);
    int fd = _open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && write(fd);
    ok = ok && (!sync || flushToDisk(fd));
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
    }
    return ok;
}

bool _copyBytes(int from, int to) {
    char buffer[65536];
    for (;;) {
        int got = readSome(from, buffer, sizeof(buffer));
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (!writeAll(to, buffer, got)) {
            return false;
        }
    }
}

bool _foldedLess(const std::string& a, const std::string& b) {
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int ca = fold(static_cast<unsigned char>(a[i]));
        int cb = fold(static_cast<unsigned char>(b[i]));
        if (ca != cb) {
            return ca < cb;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a < b;
}

} // namespace

int openFile(const std::string& path, int disposition, int access, bool exclusive) {
    bool read = (access & ACCESS_READ) != 0;
    bool write = (access & ACCESS_WRITE) != 0;
    int flags = O_CLOEXEC | O_NOCTTY | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    switch (disposition) {
    case OPEN_CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case OPEN_OR_CREATE:
        flags |= O_CREAT;
        break;
    case OPEN_APPEND:
        flags |= O_CREAT | O_APPEND;
        break;
    case OPEN_TRUNCATE_EXISTING:
        // Truncating needs write access, as it does on the system the classes
        // were made for; O_TRUNC on a read-only descriptor would cut anyway.
        if (!write) {
            return -1;
        }
        // An exclusive open cuts the file only once the lock is ours: a file
        // held by someone else must keep its bytes when our open fails.
        flags |= exclusive ? 0 : O_TRUNC;
        break;
    default:
        break;
    }
    for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
        int fd = _open(path.c_str(), flags, 0666);
        if (fd < 0) {
            return -1;
        }
        struct stat info = {};
        if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
            closeDescriptor(fd);
            return -1;
        }
        if (!exclusive) {
            return fd;
        }
        if (!_lockExclusive(fd)) {
            closeDescriptor(fd);
            return -1;
        }
        if (_samePathAndDescriptor(path, fd)) {
            if (disposition == OPEN_TRUNCATE_EXISTING && !setDescriptorLength(fd, 0)) {
                closeDescriptor(fd);
                return -1;
            }
            return fd;
        }
        // The file was deleted or replaced before the lock was ours: the lock
        // guards nothing that the path still names.
        closeDescriptor(fd);
        if (disposition == OPEN_CREATE_NEW || disposition == OPEN_TRUNCATE_EXISTING) {
            return -1;
        }
    }
    return -1;
}

long long descriptorSize(int fd) {
    struct stat info = {};
    if (::fstat(fd, &info) != 0) {
        return -1;
    }
    return static_cast<long long>(info.st_size);
}

bool setDescriptorLength(int fd, long long length) {
    for (;;) {
        if (::ftruncate(fd, static_cast<off_t>(length)) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

bool isDirectory(const std::string& path) {
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string& path) {
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool isLink(const std::string& path) {
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool isExecutable(const std::string& path) {
    return ::access(path.c_str(), X_OK) == 0;
}

std::string linkTarget(const std::string& path) {
    // readlink cuts a longer text short without saying so: a full buffer is
    // read again in a larger one.
    std::vector<char> buffer(LINK_TEXT_START);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n <= 0) {
            return std::string();
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string realPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return std::string();
    }
    std::string real(resolved);
    std::free(resolved);
    return real;
}

long long entrySize(const std::string& path) {
    struct stat info = {};
    if (::stat(path.c_str(), &info) != 0 || info.st_size < 0) {
        return 0;
    }
    return static_cast<long long>(info.st_size);
}

long long modifiedTime(const std::string& path) {
    struct stat info = {};
    if (::stat(path.c_str(), &info) != 0) {
        return 0;
    }
    return static_cast<long long>(info.st_mtim.tv_sec);
}

bool makeDirectory(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0;
}

bool removeDirectory(const std::string& path) {
    return ::rmdir(path.c_str()) == 0;
}

bool removeFile(const std::string& path) {
    // O_NOFOLLOW: a link is removed itself, and never locks its target. The
    // lock taken here also keeps a new owner from locking the file between
    // the test and the unlink.
    int fd = _open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0 && !_lockExclusive(fd) && errno == EWOULDBLOCK) {
        closeDescriptor(fd);
        return false;
    }
    bool removed = ::unlink(path.c_str()) == 0;
    closeDescriptor(fd);
    return removed;
}

bool moveNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return false;
    }
    struct stat info = {};
    if (::lstat(from.c_str(), &info) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        // link() fails on an existing target, so no window for a replace.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return true;
        }
        if (errno == EEXIST) {
            return false;
        }
    }
    if (::lstat(to.c_str(), &info) == 0 || errno != ENOENT) {
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool renameReplacing(const std::string& from, const std::string& to) {
    if (isDirectory(to)) {
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool setPermissions(const std::string& path, int mode) {
    return ::chmod(path.c_str(), static_cast<mode_t>(mode & 0777)) == 0;
}

bool copyFile(const std::string& from, const std::string& to) {
    int source = _open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (source < 0) {
        return false;
    }
    struct stat info = {};
    if (::fstat(source, &info) != 0 || S_ISDIR(info.st_mode)) {
        closeDescriptor(source);
        return false;
    }
    // Only the permission bits: set-id bits of a downloaded file are not
    // carried over.
    bool ok = _replaceThroughSibling(to, static_cast<int>(info.st_mode & 0777), false,
                                     [source](int target) { return _copyBytes(source, target); });
    closeDescriptor(source);
    return ok;
}

bool replaceFile(const std::string& path, const void* data, int n, int mode) {
    return _replaceThroughSibling(path, mode & 07777, true,
                                  [data, n](int target) { return writeAll(target, data, n); });
}

int entryMode(const std::string& path) {
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

bool copyLink(const std::string& from, const std::string& to) {
    const std::string linkText = linkTarget(from);
    if (linkText.empty()) {
        return false;
    }
    for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
        std::string temporary = _siblingName(to);
        if (::symlink(linkText.c_str(), temporary.c_str()) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        if (::rename(temporary.c_str(), to.c_str()) == 0) {
            return true;
        }
        ::unlink(temporary.c_str());
        return false;
    }
    return false;
}

bool listDirectory(const std::string& path, std::vector<DirectoryEntry>* out) {
    out->clear();
    int fd = _open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        closeDescriptor(fd);
        return false;
    }
    while (struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        DirectoryEntry item;
        item.name = entry->d_name;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info = {};
            if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
                type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
            }
        }
        item.isDirectory = type == DT_DIR;
        item.isLink = type == DT_LNK;
        out->push_back(std::move(item));
    }
    ::closedir(dir);
    std::sort(out->begin(), out->end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return _foldedLess(a.name, b.name); });
    return true;
}

} // namespace qk::core::platform
