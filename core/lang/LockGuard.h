#pragma once

#include "core/lang/ILock.h"

namespace qk::core {

// Holds a lock for the guard's scope. A null lock is allowed and does nothing.
class LockGuard {
public:
    explicit LockGuard(ILock* lock) : m_lock(lock) {
        if (m_lock != nullptr) {
            m_lock->lock();
        }
    }
    ~LockGuard() {
        if (m_lock != nullptr) {
            m_lock->unlock();
        }
    }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    ILock* m_lock;
};

} // namespace qk::core
