/*
 * Builds the kind of task that an option's protocol names and owns the results through a list of
 * raw pointers.
 */
#include "webtask/task/ForwardTaskManager.h"

#include "core/Assert.h"
#include "webtask/task/TcpForwardTask.h"
#include "webtask/task/UdpForwardTask.h"

namespace webtask {

ForwardTaskManager::ForwardTaskManager(AccessControlService* acs, const ForwardTimings& timings)
    : m_acs(acs), m_timings(timings) {
    QK_ASSERT(m_acs);
}

ForwardTaskManager::~ForwardTaskManager() {
    deleteAll();
}

ForwardTask* ForwardTaskManager::createTask(const ForwardOption& option) {
    ForwardTask* task = nullptr;
    if (option.protocol == u"TCP") {
        task = new TcpForwardTask(m_acs, option, m_timings);
    } else if (option.protocol == u"UDP") {
        task = new UdpForwardTask(m_acs, option, m_timings);
    }
    // A null never enters the list, so code walking tasks() can use the entries unchecked.
    if (task != nullptr) {
        m_tasks.append(task);
    }
    return task;
}

void ForwardTaskManager::removeTask(ForwardTask* task) {
    for (int i = m_tasks.count() - 1; i >= 0; --i) {
        // A task that is not in the list is neither removed nor deleted.
        if (m_tasks[i] == task) {
            m_tasks.removeRange(i, 1);
            delete task;
            return;
        }
    }
}

void ForwardTaskManager::deleteAll() {
    for (ForwardTask* task : m_tasks) {
        delete task;
    }
    // Leaves no dangling pointers, so a repeated call, such as the destructor's after an explicit
    // deleteAll, finds nothing to delete.
    m_tasks.clear();
}

} // namespace webtask
