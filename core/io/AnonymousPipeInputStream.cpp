#include "core/io/AnonymousPipeInputStream.h"

#include "core/Binary.h"
#include "core/platform/Descriptor.h"

namespace qk::core {

namespace {

// The most one read takes, as the pipe's suggested buffer size.
constexpr int READ_CHUNK = 4096;

} // namespace

AnonymousPipeInputStream::AnonymousPipeInputStream(int fd) {
    if (fd >= 0) {
        m_fd = std::make_unique<int>(fd);
    }
}

AnonymousPipeInputStream::~AnonymousPipeInputStream() {
    close();
}

bool AnonymousPipeInputStream::read(Binary* out, int max) {
    if (!m_fd || out == nullptr || max < 0) {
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
    int got = platform::readSome(*m_fd, buffer, want);
    if (got <= 0) {
        close();
        return false;
    }
    out->assign(buffer, got);
    return true;
}

bool AnonymousPipeInputStream::isEmpty() const {
    return m_fd && platform::pollReadable(*m_fd) == 0;
}

bool AnonymousPipeInputStream::isOpen() const {
    return m_fd != nullptr;
}

int AnonymousPipeInputStream::handle() const {
    return m_fd ? *m_fd : -1;
}

void AnonymousPipeInputStream::close() {
    if (m_fd) {
        platform::closeDescriptor(*m_fd);
        m_fd.reset();
    }
}

} // namespace qk::core
