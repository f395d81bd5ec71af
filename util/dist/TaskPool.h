#pragma once

#include <functional>
#include <memory>

#include "core/Array.h"
#include "core/lang/AtomicQueue.h"

namespace qk::core {
class Thread;
}

namespace qk::util {

// Runs tasks on a fixed set of worker threads and hands each task's
// completion back to the owner's thread, which collects completions by
// polling. A task is called on a worker with an empty completion function
// that it may fill; the completion later runs on the owner's thread, so
// results reach the owner's data without locks.
//
// Every member, `pending` included, belongs to the owner's thread.
class TaskPool {
public:
    using Completion = std::function<void()>;
    using Task = std::function<void(Completion&)>;

    // Starts threadCount workers; a worker that fails to start is an assertion.
    explicit TaskPool(int threadCount);
    // Drops the queued tasks, lets the running ones finish, waits for every
    // worker and drops the completions that were not polled (none is called).
    virtual ~TaskPool();

    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Queues a task; an empty one is ignored.
    void submit(Task task);
    // Runs every completion that is ready, without waiting, in the order the
    // workers finished their tasks.
    void poll();
    // Drops every task that no worker has taken yet.
    void clear();

    // Tasks submitted whose completion has not been polled yet.
    int pending = 0;

private:
    void _work(core::Thread* thread);
    // Takes queued tasks off, each with its semaphore count, so no worker
    // wakes later on an empty queue.
    int _dropQueuedTasks();

    core::Array<std::unique_ptr<core::Thread>> m_threads;
    core::AtomicQueue<Task> m_tasks;
    core::AtomicQueue<Completion> m_completions;
};

} // namespace qk::util
