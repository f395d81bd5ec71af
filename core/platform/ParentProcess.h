#pragma once

#include <string>

namespace qk::core::platform {

// The process that started this one, noted when the object is made, so that
// a later wait is for that very process: its id may be reused once it has
// ended. One thread at a time; not copyable.
class ParentProcess {
public:
    // How often the fallback wait looks again where the system offers no
    // process descriptor (kernels before 5.3).
    static constexpr int POLL_MS = 20;

    // Notes the parent now. A parent that has already gone (this process was
    // handed to init or a subreaper) counts as ended.
    ParentProcess();
    ~ParentProcess();
    ParentProcess(const ParentProcess&) = delete;
    ParentProcess& operator=(const ParentProcess&) = delete;

    // The noted parent's id; 1 or less when none was noted.
    int pid() const { return m_pid; }
    // The program file the parent was running when noted; empty when none
    // was noted or it cannot be read (another user's process).
    const std::string& executable() const { return m_executable; }
    // Waits up to ms for the noted parent to end: true once it has, false
    // when it still runs after ms.
    bool waitForEnd(int ms);

private:
    int m_pid;
    std::string m_executable;
    // A process descriptor of the parent, readable once it has ended; -1
    // where the system has none to give.
    int m_pidfd;
};

} // namespace qk::core::platform
