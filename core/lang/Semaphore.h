#pragma once

#include <memory>

namespace qk::core {

// Unnamed counting semaphore: starts at 0, holds up to 2147483647 counts.
// Any thread may wait or signal. Time-outs run on the steady clock, so a change
// of the wall clock neither shortens nor stretches a wait.
class Semaphore {
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Takes one count. A negative time-out waits for ever, 0 only tests.
    // True only when a count was taken.
    bool wait(int timeoutMs = -1);
    // Adds count counts. False for count <= 0 and when the maximum would be
    // passed; nothing is released then.
    bool signal(int count = 1);
    // Takes every count that is there without waiting.
    void drain();

private:
    class SemaphoreImpl;
    std::unique_ptr<SemaphoreImpl> m_impl;
};

} // namespace qk::core
