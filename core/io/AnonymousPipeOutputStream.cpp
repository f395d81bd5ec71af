/*
 * Passes each write straight to the owned descriptor; the first failed write closes it, and later
 * writes give false without reaching the system.
 */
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
