/*
 * Reads a file forward through a RandomAccessFile, which keeps the position.
 */
#include "core/io/FileInputStream.h"

namespace qk::core {

FileInputStream::FileInputStream(const String& path)
    : m_file(path, RandomAccessFile::OpenMode::OPEN_EXISTING, RandomAccessFile::Access::READ,
             RandomAccessFile::Share::READ_WRITE) {}

bool FileInputStream::read(Binary* out, int max) {
    // RandomAccessFile::read gives true with 0 bytes at the end, which would keep a read loop
    // going.
    if (!m_file.isOpen() || m_file.position() >= m_file.size()) {
        return false;
    }
    return m_file.read(out, max);
}

} // namespace qk::core
