/*
 * Writes through a RandomAccessFile, whose position moves on with each successful write.
 */
#include "core/io/FileOutputStream.h"

namespace qk::core {

FileOutputStream::FileOutputStream(const String& path, bool append)
    : m_file(path, append ? RandomAccessFile::OpenMode::APPEND : RandomAccessFile::OpenMode::OPEN_ALWAYS,
             RandomAccessFile::Access::WRITE, RandomAccessFile::Share::READ) {
    // OPEN_ALWAYS keeps the old content, so it is cut here.
    if (!append) {
        m_file.setLength(0);
    }
}

bool FileOutputStream::write(const Binary& data) {
    return m_file.write(data);
}

void FileOutputStream::flush() {}

} // namespace qk::core
