#pragma once

#include <atomic>
#include <functional>

#include "core/lang/Semaphore.h"

namespace qk::core {

// Runs one task function on a new system thread. start() returns once the task
// runs (the start handshake); join() asks a looping task to end by setting the
// state to STOPPING and waits for it. An exception that escapes the task ends
// the process with an assertion report.
//
// The owner starts, joins and destroys the object from one thread; state() may
// be read from any thread (a looping task goes on while it reads RUNNING).
class Thread {
public:
    enum class State : int { STOPPED = 0, RUNNING = 1, STOPPING = 2 };

    Thread();
    // Joins without a time-out: destroying a thread object waits for its task.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when a task still runs (the given task is left untouched) or when no
    // thread can be created.
    bool start(std::function<void()> task);
    // Marks a running task STOPPING and waits up to timeoutMs for its end; a
    // negative time-out waits for ever. On a time-out the task goes on.
    void join(int timeoutMs = -1);
    State state() const { return static_cast<State>(m_state.load()); }

    // Suspends the calling thread; a negative value returns at once.
    static void sleep(int ms);

private:
    static void* _entry(void* object);
    void _run();

    std::atomic<int> m_state;
    std::function<void()> m_task;
    Semaphore m_sem; // start and end handshakes
};

} // namespace qk::core
