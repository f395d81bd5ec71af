/*
 * Starts detached pthreads and reads kernel thread ids, keeping no state between calls.
 */
#include "core/platform/NativeThread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qk::core::platform {

bool startDetachedThread(void* (*entry)(void*), void* argument) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        return false;
    }
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t id;
    int rc = pthread_create(&id, &attr, entry, argument);
    // pthread_create has finished with the attributes when it returns, so they go on success and
    // failure alike.
    pthread_attr_destroy(&attr);
    return rc == 0;
}

unsigned long long currentThreadId() {
    return static_cast<unsigned long long>(::syscall(SYS_gettid));
}

} // namespace qk::core::platform
