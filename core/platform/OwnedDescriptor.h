#pragma once

#include "core/platform/Descriptor.h"

namespace qk::core::platform {

// Sole owner of one open descriptor, closed at the latest when the owner goes.
// -1 (any negative number on construction) means none. One thread at a time.
class OwnedDescriptor {
public:
    // Takes over fd.
    explicit OwnedDescriptor(int fd) : m_fd(fd < 0 ? -1 : fd) {}
    ~OwnedDescriptor() { close(); }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The descriptor, -1 once closed.
    int get() const { return m_fd; }
    void close() {
        if (m_fd >= 0) {
            closeDescriptor(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd;
};

} // namespace qk::core::platform
