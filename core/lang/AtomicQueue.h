#pragma once

#include <memory>
#include <utility>

#include "core/Assert.h"
#include "core/lang/CriticalSection.h"
#include "core/lang/ILock.h"
#include "core/lang/LockGuard.h"
#include "core/lang/Queue.h"
#include "core/lang/Semaphore.h"

namespace qk::core {

// The queue through which one thread hands work to another: push and pop may
// be called from any threads at once. The lock guards the queue and the
// semaphore counts the queued items, so a consumer sleeps until an item
// arrives or its time-out passes. Items still queued when the queue is
// destroyed are destroyed without being taken.
template <typename T> class AtomicQueue {
public:
    AtomicQueue() : m_lock(std::make_unique<CriticalSection>()) {}
    AtomicQueue(const AtomicQueue&) = delete;
    AtomicQueue& operator=(const AtomicQueue&) = delete;
    virtual ~AtomicQueue() {
        LockGuard guard(m_lock.get());
        while (m_sem.wait(0)) {
            LockGuard again(m_lock.get()); // recursive
            if (m_queue.isEmpty()) {
                break;
            }
            m_queue.pop();
        }
    }

    void push(const T& value) {
        LockGuard guard(m_lock.get());
        m_queue.push(value);
        QK_ASSERT(m_sem.signal());
    }
    void push(T&& value) {
        LockGuard guard(m_lock.get());
        m_queue.push(std::move(value));
        QK_ASSERT(m_sem.signal());
    }

    // Waits up to timeoutMs for an item (negative: for ever, 0: not at all)
    // and moves it into *pvalue. False when none came in time.
    bool pop(T* pvalue, int timeoutMs) {
        if (!m_sem.wait(timeoutMs)) {
            return false;
        }
        LockGuard guard(m_lock.get());
        QK_ASSERT(m_queue.pop(pvalue));
        return true;
    }

    // A snapshot for diagnostics; another thread may change it at once.
    int count() const {
        LockGuard guard(m_lock.get());
        return m_queue.count();
    }

private:
    Queue<T> m_queue;
    Semaphore m_sem;               // one count per queued item
    std::unique_ptr<ILock> m_lock; // a CriticalSection owned by the queue
};

} // namespace qk::core
