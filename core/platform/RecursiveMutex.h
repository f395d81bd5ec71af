#pragma once

#include <memory>

namespace qk::core::platform {

// The system's recursive mutex behind qk::core::CriticalSection: the holding
// thread may lock again and unlocks as often. unlock() by a thread that does
// not hold it is undefined: the caller checks first. Not copyable.
class RecursiveMutex {
public:
    RecursiveMutex();
    ~RecursiveMutex();
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void lock();
    void unlock();
    // Without waiting; false while another thread holds it.
    bool tryLock();

private:
    struct Native;
    std::unique_ptr<Native> m_native;
};

} // namespace qk::core::platform
