#include "core/io/AnonymousPipeInputStream.h"

#include "core/Binary.h"
#include "core/platform/Descriptor.h"

namespace qk::core {

namespace {

// The most one read takes, as the pipe's suggested buffer size.
constexpr int READ_CHUNK = 4096;

} // namespace

AnonymousPipeInputStream::AnonymousPipeInputStream(int fd) : m_fd(fd) {}

AnonymousPipeInputStream::~AnonymousPipeInputStream() {
    close();
}

bool AnonymousPipeInputStream::read(Binary* out, int max) {
    if (!m_fd.isOpen() || out == nullptr || max < 0) {
        return false;
    }
    if (max == 0) {
        // A read of nothing says nothing about the writer; it must not end
        // the stream as an empty read at the end of the pipe does.
        out->clear();
        return true;
    }
    int want = max < READ_CHUNK ? max : READ_CHUNK;
    char buffer[READ_CHUNK];
    int got = platform::readSome(m_fd.get(), buffer, want);
    if (got <= 0) {
        close();
        return false;
    }
    out->assign(buffer, got);
    return true;
}

bool AnonymousPipeInputStream::isEmpty() const {
    return m_fd.isOpen() && platform::pollReadable(m_fd.get()) == 0;
}

bool AnonymousPipeInputStream::isOpen() const {
    return m_fd.isOpen();
}

int AnonymousPipeInputStream::handle() const {
    return m_fd.get();
}

void AnonymousPipeInputStream::close() {
    m_fd.close();
}

} // namespace qk::core
