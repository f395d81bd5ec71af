/*
 * Compares the wanted options with the manager's tasks in two sweeps, first stopping, then
 * starting. A changed option equals no running task, so its old task has ended before the
 * replacement is created.
 */
#include "webtask/task/ForwardTaskService.h"

#include "core/Assert.h"
#include "webtask/forward/ForwardLog.h"
#include "webtask/task/ForwardTask.h"
#include "webtask/task/ForwardTaskManager.h"

namespace webtask {

using qk::core::String;

ForwardTaskService::ForwardTaskService(ForwardTaskManager* manager) : m_manager(manager) {
    QK_ASSERT(m_manager);
}

void ForwardTaskService::apply(const qk::core::Array<ForwardOption>& options) {
    m_options = options;
    // A copy, because removeTask shortens the manager's own list during the loop.
    qk::core::Array<ForwardTask*> tasks = m_manager->tasks();
    for (ForwardTask* task : tasks) {
        _stopIfUnwanted(task);
    }
    for (const ForwardOption& option : m_options) {
        _startIfMissing(option);
    }
}

void ForwardTaskService::_stopIfUnwanted(ForwardTask* task) {
    for (const ForwardOption& option : m_options) {
        if (option == task->option()) {
            return;
        }
    }
    // This reference points into the task, so the log line must be written before removeTask
    // deletes it.
    const ForwardOption& option = task->option();
    ForwardLog::line(option.key, String(u"> 停止转发任务 [") + option.protocol + u"] " + option.localAddress);
    m_manager->removeTask(task);
}

void ForwardTaskService::_startIfMissing(const ForwardOption& option) {
    // Reads the manager's current list, so an option listed twice finds the task its first entry
    // created.
    for (ForwardTask* task : m_manager->tasks()) {
        if (task->option() == option) {
            return;
        }
    }
    ForwardLog::line(option.key, String(u"> 启动转发任务 [") + option.protocol + u"] " + option.localAddress);
    if (m_manager->createTask(option) == nullptr) {
        ForwardLog::plain(String(u"转发任务启动失败, 协议: ") + option.protocol);
    }
}

} // namespace webtask
