#pragma once

#include "core/Array.h"
#include "core/String.h"

namespace qk::core {

class DateTime;

// Folder operations. Every path is normalised and loses its trailing "/" (a
// lone "/" stays) first. Listings are sorted by name, ASCII case folded first,
// so they never depend on the file system's order. Symbolic links are
// entries, never descended: recursive listing, clear and copy stay inside the
// folder they are given. Failures are results. Safe from any thread.
class Directory {
public:
    static bool exists(const String& path);
    // Creates every missing folder along the path; true when it is a folder
    // afterwards.
    static bool makeDirectories(const String& path);
    // Removes an empty folder.
    static bool remove(const String& path);
    // Moves or renames; never replaces an existing target.
    static bool move(const String& from, const String& to);

    // Names of the entries that are not folders (links included); with
    // recursive, relative paths of the whole tree, each folder's subtree
    // before its next sibling. out is cleared first; a null out does nothing.
    static void listFiles(const String& path, Array<String>* out, bool recursive);
    // Names of the sub-folders; with recursive, first the folder's own, then
    // each one's subtree in turn.
    static void listDirectories(const String& path, Array<String>* out, bool recursive);

    // Deletes everything inside the folder and keeps the folder; failures are
    // skipped.
    static void clear(const String& path);
    // Copies a folder tree into to (created when missing), replacing existing
    // files; links are copied as links, and a link in the target where the
    // tree has a folder is replaced by the folder. Stops at the first failure.
    static bool copy(const String& from, const String& to);

    // Last modification of the folder itself; 0 (the epoch) when absent.
    static DateTime lastWriteTime(const String& path);
    // Entries directly inside the folder; 0 when absent.
    static int fileCount(const String& path);
    static int directoryCount(const String& path);
};

} // namespace qk::core
