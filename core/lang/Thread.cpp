/*
 * Runs a task on a detached system thread and ties it to its owner through an atomic state and one
 * semaphore. start() hands over the task and waits for the first signal, which _run() gives after
 * storing RUNNING. join() moves RUNNING to STOPPING and waits for the second signal, then for
 * STOPPED. The detached thread has no system join, so these two signals and the state alone tell
 * the owner when the object is free.
 */
#include "core/lang/Thread.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "core/Assert.h"
#include "core/Binary.h"
#include "core/Exception.h"
#include "core/Integer.h"
#include "core/String.h"
#include "core/System.h"
#include "core/platform/NativeThread.h"
#include "core/platform/ThreadRandom.h"

namespace qk::core {

namespace {

constexpr int STATE_STOPPED = static_cast<int>(Thread::State::STOPPED);
constexpr int STATE_RUNNING = static_cast<int>(Thread::State::RUNNING);
constexpr int STATE_STOPPING = static_cast<int>(Thread::State::STOPPING);

} // namespace

Thread::Thread() : m_state(STATE_STOPPED) {}

Thread::~Thread() {
    join(-1);
    QK_ASSERT(state() == State::STOPPED);
}

bool Thread::start(std::function<void()> task) {
    if (m_state.load() != STATE_STOPPED) {
        return false;
    }
    // A task that ended without a join leaves its final signal behind; kept, it would satisfy the
    // handshake below before the new thread has set RUNNING.
    m_sem.drain();
    m_task = std::move(task);

    if (!platform::startDetachedThread(&Thread::_entry, this)) {
        m_task = nullptr;
        return false;
    }
    // The start handshake: the entry has set RUNNING.
    QK_ASSERT(m_sem.wait());
    return true;
}

void Thread::join(int timeoutMs) {
    int state = m_state.load();
    // RUNNING -> STOPPING must not lose against the entry's own RUNNING -> STOPPED.
    while (state == STATE_RUNNING && !m_state.compare_exchange_weak(state, STATE_STOPPING)) {
    }
    if (state != STATE_RUNNING && state != STATE_STOPPING) {
        return;
    }
    // After a time-out the state stays STOPPING and the final signal is still to come, so a later
    // join() waits for it again.
    if (!m_sem.wait(timeoutMs)) {
        return;
    }
    // The entry stores STOPPED right after its final signal.
    while (m_state.load() != STATE_STOPPED) {
        std::this_thread::yield();
    }
}

void Thread::sleep(int ms) {
    if (ms < 0) {
        return;
    }
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void* Thread::_entry(void* object) {
    unsigned long long tid = platform::currentThreadId();
    // The thread id varies the seed among threads started within the same second.
    platform::seedThreadRandom(
        static_cast<unsigned int>(static_cast<unsigned long long>(std::time(nullptr)) * tid));
    QK_ASSERT(object);
    static_cast<Thread*>(object)->_run();
    return nullptr;
}

void Thread::_run() {
    m_state.store(STATE_RUNNING);
    QK_ASSERT(m_sem.signal());

    const String prefix(u"线程未捕获异常: ");
    try {
        if (!m_task) {
            throw std::bad_function_call();
        }
        m_task();
    } catch (const Exception& e) {
        Assert::raise(prefix + e.toString(), System::applicationPath(), -1);
    } catch (int value) {
        Assert::raise(prefix + Integer(value).toString(), System::applicationPath(), -1);
    } catch (const char* text) {
        Assert::raise(prefix + Binary(text).toString(), System::applicationPath(), -1);
    } catch (...) {
        Assert::raise(prefix + String(u"未知异常"), System::applicationPath(), -1);
    }

    // Destroys what the task captured on this thread, while the owner still waits.
    m_task = nullptr;
    QK_ASSERT(m_sem.signal());
    // Last touch of the object: the owner may destroy it as soon as it reads STOPPED.
    m_state.store(STATE_STOPPED);
}

} // namespace qk::core
