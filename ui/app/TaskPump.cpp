#include "ui/app/TaskPump.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "core/lang/Thread.h"

void TaskPump::run(const std::function<void()>& task) {
    qk::core::Thread thread;
    if (!thread.start(task)) {
        task();
        return;
    }
    while (thread.state() != qk::core::Thread::State::STOPPED) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        qk::core::Thread::sleep(PUMP_INTERVAL_MS);
    }
    // The thread object joins on destruction; the task has ended by now.
}
