#pragma once

#include "core/io/InputStream.h"
#include "core/io/RandomAccessFile.h"

namespace qk::core {

// Reads an existing file from its start; others may read and write it
// meanwhile. One thread at a time.
class FileInputStream : public InputStream {
public:
    explicit FileInputStream(const String& path);
    FileInputStream(const FileInputStream&) = delete;
    FileInputStream& operator=(const FileInputStream&) = delete;

    // At most max bytes from the position. False when the file is not open and
    // at its end, so an empty file gives false at once.
    bool read(Binary* out, int max) override;

private:
    RandomAccessFile m_file;
};

} // namespace qk::core
