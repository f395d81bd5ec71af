/*
 * Blocking and waiting use the same signal set, so what the first holds pending the second picks
 * up.
 */
#include "core/platform/StopSignals.h"

#include <csignal>
#include <ctime>

#include <pthread.h>

namespace qk::core::platform {

namespace {

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

void blockStopSignals() {
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool waitForStopSignal(int ms) {
    const sigset_t set = stopSignals();
    const timespec wait{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    const int signal = sigtimedwait(&set, nullptr, &wait);
    // A timeout gives -1, and so does an interruption by another signal's handler: false can come
    // before ms has passed.
    return signal == SIGINT || signal == SIGTERM;
}

} // namespace qk::core::platform
