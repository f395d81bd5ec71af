#pragma once

#include "core/Binary.h"
#include "core/String.h"

namespace qk::core {

class DateTime;

// Whole-file operations. Every path is normalised first; failures are results,
// never exceptions. Safe from any thread (no shared state).
class File {
public:
    // The whole file into *out with one read. False for a null out and for a
    // missing, unreadable, empty or too large (a Binary holds below 2^30
    // bytes) file; *out is then untouched.
    static bool read(const String& path, Binary* out);
    // The same; the empty byte string on failure.
    static Binary read(const String& path);
    // Creates or truncates the file, then writes every byte; an empty data
    // leaves an empty file and gives true.
    static bool write(const String& path, const Binary& data);
    // Adds the bytes at the end; the file is created when missing.
    static bool append(const String& path, const Binary& data);
    // Replaces an existing target; the copy keeps the source's permission
    // bits and appears whole or not at all.
    static bool copy(const String& from, const String& to);
    // Never replaces an existing target.
    static bool move(const String& from, const String& to);
    // Renames from over to, replacing an existing file in one step: readers
    // see the old file or the new one, never a part. Both paths must lie on
    // one file system (a temporary file beside the target does); a folder is
    // never replaced.
    static bool replace(const String& from, const String& to);
    // The permission bits (mode & 0777, as chmod takes them).
    static bool setPermissions(const String& path, int mode);
    // Read-only files are removed too; a file held open with Share::NONE is
    // not.
    static bool remove(const String& path);
    // An entry that is not a folder.
    static bool exists(const String& path);
    // In bytes; 0 when absent.
    static long long size(const String& path);
    // Last modification; 0 (the epoch) when absent.
    static DateTime lastWriteTime(const String& path);
};

} // namespace qk::core
