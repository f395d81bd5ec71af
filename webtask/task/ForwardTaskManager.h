#pragma once

#include "core/Array.h"
#include "webtask/forward/ForwardTimings.h"
#include "webtask/task/ForwardOption.h"

namespace webtask {

class AccessControlService;
class ForwardTask;

// The running forward tasks, in creation order; owns them. User-interface
// thread only; deleting a task waits for its thread.
class ForwardTaskManager {
public:
    explicit ForwardTaskManager(AccessControlService* acs, const ForwardTimings& timings = ForwardTimings());
    virtual ~ForwardTaskManager();
    ForwardTaskManager(const ForwardTaskManager&) = delete;
    ForwardTaskManager& operator=(const ForwardTaskManager&) = delete;

    // A TCP or UDP task (protocol exactly "TCP" or "UDP") whose thread runs at
    // once; null for any other protocol.
    ForwardTask* createTask(const ForwardOption& option);
    void removeTask(ForwardTask* task);
    void deleteAll();
    const qk::core::Array<ForwardTask*>& tasks() const { return m_tasks; }

private:
    qk::core::Array<ForwardTask*> m_tasks;
    AccessControlService* m_acs;
    ForwardTimings m_timings;
};

} // namespace webtask
