#include "core/lang/CriticalSection.h"

#include <atomic>
#include <thread>

#include "core/platform/RecursiveMutex.h"

namespace qk::core {

struct CriticalSection::Block {
    platform::RecursiveMutex mutex;
    // Written only by the holder; read by anyone (isLocked, the unlock check).
    std::atomic<int> holdCount{0};
    std::atomic<std::thread::id> owner{};
};

CriticalSection::CriticalSection() : m_block(std::make_unique<Block>()) {}

CriticalSection::~CriticalSection() = default;

void CriticalSection::lock() {
    m_block->mutex.lock();
    m_block->owner.store(std::this_thread::get_id());
    m_block->holdCount.fetch_add(1);
}

void CriticalSection::unlock() {
    // Only the holder may leave; anyone else (or an unlock with nothing held)
    // would be undefined behaviour on the system mutex.
    if (m_block->holdCount.load() <= 0 || m_block->owner.load() != std::this_thread::get_id()) {
        return;
    }
    if (m_block->holdCount.fetch_sub(1) == 1) {
        m_block->owner.store(std::thread::id());
    }
    m_block->mutex.unlock();
}

bool CriticalSection::tryLock() {
    if (!m_block->mutex.tryLock()) {
        return false;
    }
    m_block->owner.store(std::this_thread::get_id());
    m_block->holdCount.fetch_add(1);
    return true;
}

bool CriticalSection::isLocked() const {
    return m_block->holdCount.load() > 0;
}

} // namespace qk::core
