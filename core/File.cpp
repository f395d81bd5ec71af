/*
 * Carries out whole-file operations by turning each path into its native form and calling the
 * platform layer. Contents go through a file stream instead, which lives for one call only.
 * Results come back directly from those calls, so a caller learns that an operation failed but not
 * why.
 */
#include "core/File.h"

#include <climits>

#include "core/DateTime.h"
#include "core/Path.h"
#include "core/io/FileInputStream.h"
#include "core/io/FileOutputStream.h"
#include "core/platform/FileSystem.h"

namespace qk::core {

namespace {

// A Binary cannot hold 2^30 bytes; a larger file is a failed read, not an
// allocation failure thrown at the caller.
constexpr long long MAX_READ = (1LL << 30) - 1;

} // namespace

bool File::read(const String& path, Binary* out) {
    if (out == nullptr) {
        return false;
    }
    FileInputStream in(path);
    // Checked before any bytes are read: a size of exactly 2^30 - 1 still passes, one byte more
    // fails.
    if (platform::entrySize(Path::toNative(path)) > MAX_READ) {
        return false;
    }
    Binary bytes;
    if (!in.read(&bytes, INT_MAX)) {
        return false;
    }
    // Reading into a local and swapping last keeps *out unchanged on each failure path above; the
    // caller's old bytes are released with the local.
    out->swap(bytes);
    return true;
}

// The result is dropped on purpose of the signature: bytes stays empty unless the other overload
// succeeds.
Binary File::read(const String& path) {
    Binary bytes;
    read(path, &bytes);
    return bytes;
}

// Opening is not checked separately, so the result of write() is the only report of failure. The
// false flag starts the file afresh, where append() passes true.
bool File::write(const String& path, const Binary& data) {
    FileOutputStream out(path, false);
    return out.write(data);
}

bool File::append(const String& path, const Binary& data) {
    FileOutputStream out(path, true);
    return out.write(data);
}

bool File::copy(const String& from, const String& to) {
    return platform::copyFile(Path::toNative(from), Path::toNative(to));
}

bool File::move(const String& from, const String& to) {
    return platform::moveNoReplace(Path::toNative(from), Path::toNative(to));
}

bool File::replace(const String& from, const String& to) {
    return platform::renameReplacing(Path::toNative(from), Path::toNative(to));
}

bool File::setPermissions(const String& path, int mode) {
    return platform::setPermissions(Path::toNative(path), mode);
}

bool File::remove(const String& path) {
    // Unlinking ignores the file's own write permission, so a read-only file
    // needs no attribute change first.
    return platform::removeFile(Path::toNative(path));
}

bool File::exists(const String& path) {
    return platform::isFile(Path::toNative(path));
}

// An absent file and an empty one both give 0; exists() tells them apart.
long long File::size(const String& path) {
    return platform::entrySize(Path::toNative(path));
}

DateTime File::lastWriteTime(const String& path) {
    return DateTime(platform::modifiedTime(Path::toNative(path)));
}

} // namespace qk::core
