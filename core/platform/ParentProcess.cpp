#include "core/platform/ParentProcess.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/platform/Descriptor.h"
#include "core/platform/FileSystem.h"

namespace qk::core::platform {

namespace {

int _openProcess(int pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

} // namespace

ParentProcess::ParentProcess() : m_pid(static_cast<int>(::getppid())), m_pidfd(-1) {
    if (m_pid <= 1) {
        return;
    }
    m_pidfd = _openProcess(m_pid);
    m_executable = linkTarget("/proc/" + std::to_string(m_pid) + "/exe");
    // The parent may have ended between the two calls, and its id gone to
    // another process: only a parent that is still ours was the right one.
    if (m_pidfd >= 0 && static_cast<int>(::getppid()) != m_pid) {
        closeDescriptor(m_pidfd);
        m_pidfd = -1;
        m_pid = 1;
        m_executable.clear();
    }
}

ParentProcess::~ParentProcess() {
    closeDescriptor(m_pidfd);
}

bool ParentProcess::waitForEnd(int ms) {
    if (m_pid <= 1) {
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        const int step = static_cast<int>(left < 0 ? 0 : left);
        if (m_pidfd >= 0) {
            struct pollfd entry = {};
            entry.fd = m_pidfd;
            entry.events = POLLIN;
            const int ready = ::poll(&entry, 1, step);
            if (ready > 0) {
                return true;
            }
            if (ready < 0 && errno != EINTR) {
                // A descriptor the system will not watch: look the other way.
                closeDescriptor(m_pidfd);
                m_pidfd = -1;
                continue;
            }
        } else {
            // An ended parent hands its children on: our parent is then
            // another process.
            if (static_cast<int>(::getppid()) != m_pid) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(step < POLL_MS ? step : POLL_MS));
        }
        if (left <= 0) {
            return false;
        }
    }
}

} // namespace qk::core::platform
