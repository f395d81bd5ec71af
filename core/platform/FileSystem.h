#pragma once

#include <string>
#include <vector>

namespace qk::core::platform {

// File-system calls of the base library. Paths are UTF-8 with "/" between the
// parts, already normalised by the caller. Results are plain success values;
// nothing throws and nothing is logged. Safe from any thread.

// Creation dispositions and access bits as the file classes number them.
enum OpenDisposition {
    OPEN_CREATE_NEW = 0,
    OPEN_EXISTING_ONLY = 1,
    OPEN_OR_CREATE = 2,
    OPEN_TRUNCATE_EXISTING = 3,
    // OPEN_OR_CREATE with O_APPEND: every write lands at the end of the file,
    // whatever offset it names, so appends of several writers never overwrite
    // each other.
    OPEN_APPEND = 4,
};
enum AccessBits { ACCESS_READ = 1, ACCESS_WRITE = 2 };

// Opens a regular file (or device) close-on-exec and returns its descriptor,
// -1 on failure. A folder is refused. exclusive takes flock(LOCK_EX|LOCK_NB):
// the open fails while another open description holds the lock, and it is
// retried when the path was replaced between the open and the lock, so the
// lock always belongs to the file that the path names.
int openFile(const std::string& path, int disposition, int access, bool exclusive);

// Size by fstat, -1 on failure.
long long descriptorSize(int fd);
// ftruncate: cuts or extends the file.
bool setDescriptorLength(int fd, long long length);

// stat (following links): a folder / an existing entry that is not a folder.
bool isDirectory(const std::string& path);
bool isFile(const std::string& path);
// lstat: the path itself is a symbolic link.
bool isLink(const std::string& path);
// access(X_OK), links followed: our user may run the file (or enter the
// folder). Says nothing of what kind of entry it is.
bool isExecutable(const std::string& path);
// The text a symbolic link holds (readlink, as it stands: a relative target is
// not resolved); empty when the path is no link or cannot be read. A link's
// text is never empty, so empty always means failure.
std::string linkTarget(const std::string& path);
// realpath: the absolute path with every link, "." and ".." resolved; empty
// when the path or one of its parts does not exist.
std::string realPath(const std::string& path);
// The entry's size and last modification in seconds since 1970 (UTC); 0 when
// absent.
long long entrySize(const std::string& path);
long long modifiedTime(const std::string& path);

bool makeDirectory(const std::string& path);
bool removeDirectory(const std::string& path);

// unlink; refused (false) while another open description holds the file's
// exclusive lock, as a file opened without sharing cannot be deleted.
bool removeFile(const std::string& path);

// rename that never replaces an existing target (renameat2 RENAME_NOREPLACE;
// link + unlink or a checked rename where the file system lacks it).
bool moveNoReplace(const std::string& from, const std::string& to);

// rename: replaces an existing target (not a folder) in one step, so readers
// see the old file or the new one, never a mix. Both on one file system.
bool renameReplacing(const std::string& from, const std::string& to);
// chmod of the permission bits (mode & 0777); set-id bits are never set.
bool setPermissions(const std::string& path, int mode);
// Copies the bytes of from (links followed) into a temporary file beside to,
// with from's permission bits, and renames it over to: readers never see a
// half-written target, and a running executable can be replaced.
bool copyFile(const std::string& from, const std::string& to);
// Writes the n bytes into a fresh file beside path with the mode's bits
// (mode & 07777), flushes it to the disk and renames it over path, so a crash
// or a full disk part-way leaves the old file whole. The temporary file is
// removed on failure.
bool replaceFile(const std::string& path, const void* data, int n, int mode);
// The mode bits (st_mode & 07777) of an existing entry, links followed; -1
// when there is none.
int entryMode(const std::string& path);
// Recreates the symbolic link from at to (same link text), replacing to.
bool copyLink(const std::string& from, const std::string& to);

struct DirectoryEntry {
    std::string name;
    // A real folder; a link is never one, whatever it points to.
    bool isDirectory = false;
    bool isLink = false;
};
// The entries of a folder without "." and "..", sorted by name: ASCII letters
// folded to lower case first, then byte order, so listings never depend on the
// order in which the file system returns them. False when the folder cannot
// be opened (out is then empty).
bool listDirectory(const std::string& path, std::vector<DirectoryEntry>* out);

} // namespace qk::core::platform
