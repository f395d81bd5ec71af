#include "core/io/AnonymousPipeOutputStream.h"

#include "core/Binary.h"
#include "core/platform/Descriptor.h"

namespace qk::core {

AnonymousPipeOutputStream::AnonymousPipeOutputStream(int fd) {
    if (fd >= 0) {
        m_fd = std::make_unique<int>(fd);
    }
}

AnonymousPipeOutputStream::~AnonymousPipeOutputStream() {
    close();
}

bool AnonymousPipeOutputStream::write(const Binary& data) {
    if (!m_fd) {
        return false;
    }
    if (!platform::writeAll(*m_fd, data.data(), data.length())) {
        close();
        return false;
    }
    return true;
}

void AnonymousPipeOutputStream::flush() {}

bool AnonymousPipeOutputStream::isOpen() const {
    return m_fd != nullptr;
}

int AnonymousPipeOutputStream::handle() const {
    return m_fd ? *m_fd : -1;
}

void AnonymousPipeOutputStream::close() {
    if (m_fd) {
        platform::closeDescriptor(*m_fd);
        m_fd.reset();
    }
}

} // namespace qk::core
