#pragma once

namespace qk::core {

// The lock interface of the library; CriticalSection is its one implementation.
class ILock {
public:
    virtual void lock() = 0;
    virtual void unlock() = 0;
    virtual bool tryLock() = 0;
    virtual bool isLocked() const = 0;
    virtual ~ILock() = default;
};

} // namespace qk::core
