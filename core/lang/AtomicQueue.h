#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "core/Assert.h"
#include "core/lang/Queue.h"

namespace qk::core {

// The queue through which one thread hands work to another: push and pop may
// be called from any threads at once. The lock guards the queue and the
// condition counts the queued items, so a consumer sleeps until an item
// arrives or its time-out passes. Items still queued when the queue is
// destroyed are destroyed without being taken.
template <typename T> class AtomicQueue {
public:
    AtomicQueue() = default;
    AtomicQueue(const AtomicQueue&) = delete;
    AtomicQueue& operator=(const AtomicQueue&) = delete;
    virtual ~AtomicQueue() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queue.clear();
        m_available = 0;
    }

    void push(const T& value) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_queue.push(value);
            ++m_available;
        }
        m_signal.notify_one();
    }
    void push(T&& value) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_queue.push(std::move(value));
            ++m_available;
        }
        m_signal.notify_one();
    }

    // Waits up to timeoutMs for an item (negative: for ever, 0: not at all)
    // and moves it into *pvalue. False when none came in time.
    bool pop(T* pvalue, int timeoutMs) {
        std::unique_lock<std::mutex> guard(m_lock);
        auto ready = [this] { return m_available > 0; };
        if (timeoutMs < 0) {
            m_signal.wait(guard, ready);
        } else if (!m_signal.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready)) {
            return false;
        }
        --m_available;
        QK_ASSERT(m_queue.pop(pvalue));
        return true;
    }

    // A snapshot for diagnostics; another thread may change it at once.
    int count() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_queue.count();
    }

private:
    Queue<T> m_queue;
    // The number of items a pop may take: the count the semaphore would hold.
    int m_available = 0;
    mutable std::mutex m_lock;
    std::condition_variable m_signal;
};

} // namespace qk::core
