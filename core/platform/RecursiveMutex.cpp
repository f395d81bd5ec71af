/*
 * Wraps a recursive pthread mutex, held behind a pointer so that the header needs no pthread.h.
 */
#include "core/platform/RecursiveMutex.h"

#include <pthread.h>

namespace qk::core::platform {

struct RecursiveMutex::Native {
    pthread_mutex_t mutex;
};

RecursiveMutex::RecursiveMutex() : m_native(std::make_unique<Native>()) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_native->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

RecursiveMutex::~RecursiveMutex() {
    pthread_mutex_destroy(&m_native->mutex);
}

void RecursiveMutex::lock() {
    pthread_mutex_lock(&m_native->mutex);
}

void RecursiveMutex::unlock() {
    pthread_mutex_unlock(&m_native->mutex);
}

bool RecursiveMutex::tryLock() {
    // Also succeeds for the thread that already holds it, raising the count, so each true needs
    // its own unlock.
    return pthread_mutex_trylock(&m_native->mutex) == 0;
}

} // namespace qk::core::platform
