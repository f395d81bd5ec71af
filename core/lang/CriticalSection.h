#pragma once

#include <memory>

#include "core/lang/ILock.h"

namespace qk::core {

// Recursive lock: the holding thread may lock again and must unlock as often.
// The hold count is one number for all threads (every successful lock not yet
// unlocked). An unlock by a thread that does not hold the lock is refused.
class CriticalSection : public ILock {
public:
    CriticalSection();
    ~CriticalSection() override;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock() override;
    void unlock() override;
    bool tryLock() override;
    // True while any thread holds the lock; a snapshot when read by another thread.
    bool isLocked() const override;

private:
    struct Block;
    std::unique_ptr<Block> m_block;
};

} // namespace qk::core
