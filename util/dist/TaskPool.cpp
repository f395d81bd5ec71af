/*
 * Tasks and their completions travel in opposite directions through two queues: submit() feeds
 * m_tasks, a worker in _work() runs the task and pushes its completion to m_completions, and
 * poll() runs that on the owner's thread. Workers never touch pending, so it needs no lock.
 */
#include "util/dist/TaskPool.h"

#include "core/Assert.h"
#include "core/lang/Thread.h"

namespace qk::util {

using core::Thread;

TaskPool::TaskPool(int threadCount) {
    for (int i = 0; i < threadCount; ++i) {
        m_threads.append(std::make_unique<Thread>());
        Thread* thread = m_threads[m_threads.count() - 1].get();
        const bool ret = thread->start([this, thread] { _work(thread); });
        QK_ASSERT(ret);
    }
}

TaskPool::~TaskPool() {
    _dropQueuedTasks();
    for (int i = 0; i < m_threads.count(); ++i) {
        m_threads[i]->join(0);
    }
    // One empty task per worker wakes every worker that waits for a task.
    for (int i = 0; i < m_threads.count(); ++i) {
        m_tasks.push(Task());
    }
    for (int i = 0; i < m_threads.count(); ++i) {
        m_threads[i]->join(-1);
    }
    // With the workers joined nothing can push any more, so the loop below empties the queue for
    // good.
    m_threads.clear();
    Completion completion;
    while (m_completions.pop(&completion, 0)) {
    }
}

void TaskPool::submit(Task task) {
    if (!task) {
        return;
    }
    ++pending;
    m_tasks.push(std::move(task));
}

void TaskPool::poll() {
    Completion completion;
    while (m_completions.pop(&completion, 0)) {
        // Counted out before the call, so a completion that reads pending no longer finds itself
        // in it.
        --pending;
        if (completion) {
            completion();
        }
        completion = nullptr;
    }
}

void TaskPool::clear() {
    // Tasks already on a worker stay counted until poll(): with five submitted and two taken,
    // three are dropped and pending is 2.
    pending -= _dropQueuedTasks();
}

int TaskPool::_dropQueuedTasks() {
    int dropped = 0;
    Task task;
    while (m_tasks.pop(&task, 0)) {
        if (task) {
            ++dropped;
        }
        task = nullptr;
    }
    return dropped;
}

void TaskPool::_work(Thread* thread) {
    while (thread->state() == Thread::State::RUNNING) {
        Task task;
        if (!m_tasks.pop(&task, -1)) {
            continue;
        }
        if (task) {
            Completion completion;
            task(completion);
            // Pushed even when the task left it empty, because poll() lowers pending once per
            // entry.
            m_completions.push(std::move(completion));
        }
    }
}

} // namespace qk::util
