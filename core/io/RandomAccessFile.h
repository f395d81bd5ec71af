#pragma once

#include <memory>

#include "core/String.h"
#include "core/io/ISystemFileObject.h"

namespace qk::core {

class Binary;

// An open file with a position of its own, applied before every read and
// write (the descriptor's offset is never used, so reads at an offset leave
// the position alone). Failures are results; a file that did not open stays
// closed and every operation on it fails. One thread at a time.
class RandomAccessFile : public ISystemFileObject {
public:
    // How the file is opened; other values count as OPEN_EXISTING.
    struct OpenMode {
        enum : int {
            CREATE_NEW = 0,        // fails when the file exists
            OPEN_EXISTING = 1,     // fails when the file is missing
            OPEN_ALWAYS = 2,       // created when missing
            TRUNCATE_EXISTING = 3, // must exist; cut to 0 (needs write access)
            // OPEN_ALWAYS, position at the end. Every write then goes to the
            // end (O_APPEND), so two writers appending to one file (the
            // assertion log) never overwrite each other's bytes.
            APPEND = 4,
        };
    };
    // Access rights; other values count as NONE (neither reads nor writes).
    struct Access {
        enum : int { NONE = 0, READ = 1, WRITE = 2, READ_WRITE = 3 };
    };
    // Sharing. Only NONE (also any value outside 1-3) has a meaning here: the
    // file is locked exclusively (flock), so a second NONE open of the same
    // file fails, and so does File::remove of it, while this one is open.
    struct Share {
        enum : int { NONE = 0, READ = 1, WRITE = 2, READ_WRITE = 3 };
    };

    // Opens the normalised path close-on-exec. A folder never opens.
    RandomAccessFile(const String& path, int openMode, int access, int share);
    ~RandomAccessFile() override;
    RandomAccessFile(const RandomAccessFile&) = delete;
    RandomAccessFile& operator=(const RandomAccessFile&) = delete;

    int handle() const override;

    // Reads min(n, size - position) bytes at the position into *out and
    // advances by the bytes read; 0 bytes (n = 0, or at the end) give true and
    // an empty out. False when closed, without read access, for a null out, a
    // negative n or a position beyond the size.
    bool read(Binary* out, int n);
    // The same at offset; the position does not change.
    bool read(Binary* out, long long offset, int n);
    // All bytes at the position, which then advances; true only when every
    // byte was written. A position beyond the end fills the gap with zeros.
    bool write(const Binary& data);
    // All bytes at offset; the position does not change.
    bool write(const Binary& data, long long offset);
    // Writes go straight to the system; nothing is buffered here.
    void flush();

    bool isOpen() const;
    // whence 1: from the position, 2: from the size, else from the start. A
    // negative result or a closed file gives false and keeps the position.
    bool seek(long long offset, int whence);
    // 0 when closed or unknown.
    long long size() const;
    // 0 when closed.
    long long position() const;
    // Cuts or extends the file; a position beyond the new length moves to it.
    bool setLength(long long length);
    // The normalised path as opened; EMPTY when closed.
    const String& path() const;

private:
    struct Record;
    std::unique_ptr<Record> m_record;
};

} // namespace qk::core
