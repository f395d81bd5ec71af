/*
 * Does positioned file I/O on a descriptor held in a Record that is made only when the open
 * succeeds, so a null m_record is the closed state. The read and write without an offset pass the
 * stored position to the ones with an offset and advance it only on success. The size is asked
 * from the system each time and not cached, so a change made by another writer is seen.
 */
#include "core/io/RandomAccessFile.h"

#include <algorithm>

#include "core/Binary.h"
#include "core/Path.h"
#include "core/platform/Descriptor.h"
#include "core/platform/FileSystem.h"

namespace qk::core {

struct RandomAccessFile::Record {
    int fd = -1;
    String path;
    long long position = 0;
    // Access::READ / WRITE bits that the file was opened with.
    int access = 0;
};

namespace {

// A value outside 1 to 3 becomes NONE as a whole: 5 has the READ bit set, yet gives 0, so read and
// write both refuse.
int _accessBits(int access) {
    return (access >= RandomAccessFile::Access::READ && access <= RandomAccessFile::Access::READ_WRITE)
               ? access
               : RandomAccessFile::Access::NONE;
}

bool _exclusive(int share) {
    return share < RandomAccessFile::Share::READ || share > RandomAccessFile::Share::READ_WRITE;
}

int _disposition(int openMode) {
    switch (openMode) {
    case RandomAccessFile::OpenMode::CREATE_NEW:
        return platform::OPEN_CREATE_NEW;
    case RandomAccessFile::OpenMode::OPEN_ALWAYS:
        return platform::OPEN_OR_CREATE;
    case RandomAccessFile::OpenMode::APPEND:
        return platform::OPEN_APPEND;
    case RandomAccessFile::OpenMode::TRUNCATE_EXISTING:
        return platform::OPEN_TRUNCATE_EXISTING;
    default:
        return platform::OPEN_EXISTING_ONLY;
    }
}

} // namespace

RandomAccessFile::RandomAccessFile(const String& path, int openMode, int access, int share) {
    int bits = _accessBits(access);
    int fd = platform::openFile(Path::toNative(path), _disposition(openMode), bits, _exclusive(share));
    // Without a Record the destructor has nothing to close and handle() gives -1.
    if (fd < 0) {
        return;
    }
    m_record = std::make_unique<Record>();
    m_record->fd = fd;
    m_record->path = Path::normalize(path);
    m_record->access = bits;
    // size() goes through m_record->fd, so this must come after the record is filled.
    if (openMode == OpenMode::APPEND) {
        m_record->position = size();
    }
}

RandomAccessFile::~RandomAccessFile() {
    if (m_record) {
        platform::closeDescriptor(m_record->fd);
    }
}

int RandomAccessFile::handle() const {
    return m_record ? m_record->fd : -1;
}

bool RandomAccessFile::read(Binary* out, int n) {
    if (!m_record || !read(out, m_record->position, n)) {
        return false;
    }
    // Advances by what arrived, not by n: at position 90 of a 100-byte file, n = 50 moves it to
    // 100.
    m_record->position += out->length();
    return true;
}

bool RandomAccessFile::read(Binary* out, long long offset, int n) {
    if (!m_record || out == nullptr || n < 0 || offset < 0 || (m_record->access & Access::READ) == 0) {
        return false;
    }
    long long total = size();
    if (offset > total) {
        return false;
    }
    // The minimum is taken in 64 bits and is at most n, so it fits an int; size 100, offset 90 and
    // n = 50 give 10.
    int count = static_cast<int>(std::min<long long>(n, total - offset));
    out->setLength(count);
    if (count == 0) {
        return true;
    }
    int got = platform::readAt(m_record->fd, out->data(), count, offset);
    if (got < 0) {
        out->clear();
        return false;
    }
    // The file may have become shorter since size() was asked, so out is cut to the bytes that
    // really came.
    out->setLength(got);
    return true;
}

bool RandomAccessFile::write(const Binary& data) {
    if (!m_record || !write(data, m_record->position)) {
        return false;
    }
    m_record->position += data.length();
    return true;
}

bool RandomAccessFile::write(const Binary& data, long long offset) {
    if (!m_record || offset < 0 || (m_record->access & Access::WRITE) == 0) {
        return false;
    }
    return platform::writeAt(m_record->fd, data.data(), data.length(), offset);
}

void RandomAccessFile::flush() {}

bool RandomAccessFile::isOpen() const {
    return m_record != nullptr;
}

bool RandomAccessFile::seek(long long offset, int whence) {
    if (!m_record) {
        return false;
    }
    long long base = whence == 1 ? m_record->position : whence == 2 ? size() : 0;
    long long target = 0;
    // The sum is checked before it is stored: position 10 with whence 1 and offset -20 gives -10
    // and is refused. A target beyond the size is accepted.
    if (__builtin_add_overflow(base, offset, &target) || target < 0) {
        return false;
    }
    m_record->position = target;
    return true;
}

long long RandomAccessFile::size() const {
    if (!m_record) {
        return 0;
    }
    long long bytes = platform::descriptorSize(m_record->fd);
    return bytes < 0 ? 0 : bytes;
}

long long RandomAccessFile::position() const {
    return m_record ? m_record->position : 0;
}

bool RandomAccessFile::setLength(long long length) {
    if (!m_record || length < 0 || !platform::setDescriptorLength(m_record->fd, length)) {
        return false;
    }
    // A position left beyond the new end would make the next positioned write leave a gap.
    if (m_record->position > length) {
        m_record->position = length;
    }
    return true;
}

const String& RandomAccessFile::path() const {
    return m_record ? m_record->path : String::EMPTY;
}

} // namespace qk::core
