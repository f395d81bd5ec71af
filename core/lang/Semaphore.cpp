#include "core/lang/Semaphore.h"

#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>

namespace qk::core {

class Semaphore::SemaphoreImpl {
public:
    std::mutex mutex;
    std::condition_variable available;
    int count = 0;
};

Semaphore::Semaphore() : m_impl(std::make_unique<SemaphoreImpl>()) {}

Semaphore::~Semaphore() = default;

bool Semaphore::wait(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    auto ready = [this] { return m_impl->count > 0; };
    if (timeoutMs < 0) {
        m_impl->available.wait(lock, ready);
    } else if (!m_impl->available.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return false;
    }
    --m_impl->count;
    return true;
}

bool Semaphore::signal(int count) {
    if (count <= 0) {
        return false;
    }
    // Notified under the mutex: a waiter that takes the count may destroy the
    // semaphore at once, so nothing may touch it after the mutex is released.
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (m_impl->count > INT_MAX - count) {
        return false;
    }
    m_impl->count += count;
    if (count == 1) {
        m_impl->available.notify_one();
    } else {
        m_impl->available.notify_all();
    }
    return true;
}

void Semaphore::drain() {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->count = 0;
}

} // namespace qk::core
