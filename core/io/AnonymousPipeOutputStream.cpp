#include "core/io/AnonymousPipeOutputStream.h"

#include "core/Binary.h"
#include "core/platform/Descriptor.h"

namespace qk::core {

AnonymousPipeOutputStream::AnonymousPipeOutputStream(int fd) : m_fd(fd) {}

AnonymousPipeOutputStream::~AnonymousPipeOutputStream() {
    close();
}

bool AnonymousPipeOutputStream::write(const Binary& data) {
    if (!m_fd.isOpen()) {
        return false;
    }
    // The result carries no byte count, so closing rules out a retry from an unknown place.
    if (!platform::writeAll(m_fd.get(), data.data(), data.length())) {
        close();
        return false;
    }
    return true;
}

bool AnonymousPipeOutputStream::setNonBlocking() {
    return m_fd.isOpen() && platform::setNonBlocking(m_fd.get());
}

int AnonymousPipeOutputStream::writeSome(const char* data, int n) {
    if (!m_fd.isOpen()) {
        return -1;
    }
    if (n <= 0) {
        return 0;
    }
    const int taken = platform::writeSome(m_fd.get(), data, n);
    if (taken < 0) {
        close();
    }
    return taken;
}

void AnonymousPipeOutputStream::flush() {}

bool AnonymousPipeOutputStream::isOpen() const {
    return m_fd.isOpen();
}

int AnonymousPipeOutputStream::handle() const {
    return m_fd.get();
}

void AnonymousPipeOutputStream::close() {
    m_fd.close();
}

} // namespace qk::core
