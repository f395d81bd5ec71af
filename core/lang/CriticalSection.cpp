#include "core/lang/CriticalSection.h"

#include <atomic>
#include <thread>

#include <pthread.h>

namespace qk::core {

struct CriticalSection::Block {
    pthread_mutex_t mutex;
    // Written only by the holder; read by anyone (isLocked, the unlock check).
    std::atomic<int> holdCount{0};
    std::atomic<std::thread::id> owner{};
};

CriticalSection::CriticalSection() : m_block(std::make_unique<Block>()) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_block->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

CriticalSection::~CriticalSection() {
    pthread_mutex_destroy(&m_block->mutex);
}

void CriticalSection::lock() {
    pthread_mutex_lock(&m_block->mutex);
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
    pthread_mutex_unlock(&m_block->mutex);
}

bool CriticalSection::tryLock() {
    if (pthread_mutex_trylock(&m_block->mutex) != 0) {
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
