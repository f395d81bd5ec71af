/*
 * Starts detached pthreads, passing entry and argument through a small record that the new thread
 * frees, or the starter when pthread_create fails.
 */
#include "core/platform/NativeThread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/platform/SignalStack.h"

namespace qk::core::platform {

namespace {

struct Start {
    void* (*entry)(void*);
    void* argument;
};

void* _run(void* object) {
    // Copied and freed before entry runs, so the record does not leak even if entry never returns.
    const Start start = *static_cast<Start*>(object);
    delete static_cast<Start*>(object);
    // A crash on this thread, a stack overflow too, is reported like one on
    // the main thread.
    const SignalStack stack;
    return start.entry(start.argument);
}

} // namespace

bool startDetachedThread(void* (*entry)(void*), void* argument) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        return false;
    }
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // On the heap because this function may return before the new thread has read it.
    auto* start = new Start{entry, argument};
    pthread_t id;
    int rc = pthread_create(&id, &attr, &_run, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete start;
    }
    return rc == 0;
}

unsigned long long currentThreadId() {
    return static_cast<unsigned long long>(::syscall(SYS_gettid));
}

} // namespace qk::core::platform
