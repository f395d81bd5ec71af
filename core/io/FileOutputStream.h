#pragma once

#include "core/io/OutputStream.h"
#include "core/io/RandomAccessFile.h"

namespace qk::core {

// Writes a file, created when missing: without append the old content is
// dropped, with append new bytes go after it. Others may read it meanwhile.
// One thread at a time.
class FileOutputStream : public OutputStream {
public:
    FileOutputStream(const String& path, bool append);
    FileOutputStream(const FileOutputStream&) = delete;
    FileOutputStream& operator=(const FileOutputStream&) = delete;

    // True only when the file is open and every byte was written.
    bool write(const Binary& data) override;
    // Nothing is buffered here.
    void flush() override;

private:
    RandomAccessFile m_file;
};

} // namespace qk::core
