#pragma once

#include "core/Array.h"
#include "webtask/task/ForwardOption.h"

namespace webtask {

class ForwardTask;
class ForwardTaskManager;

// Brings the running tasks in line with a list of options: tasks whose option
// is no longer listed are stopped and deleted, listed options without a task
// get one. Lives for one apply, on the user-interface thread.
class ForwardTaskService {
public:
    explicit ForwardTaskService(ForwardTaskManager* manager);
    virtual ~ForwardTaskService() = default;
    ForwardTaskService(const ForwardTaskService&) = delete;
    ForwardTaskService& operator=(const ForwardTaskService&) = delete;

    // Returns when every stopped task's thread has ended.
    void apply(const qk::core::Array<ForwardOption>& options);

private:
    void _stopIfUnwanted(ForwardTask* task);
    void _startIfMissing(const ForwardOption& option);

    ForwardTaskManager* m_manager;
    qk::core::Array<ForwardOption> m_options;
};

} // namespace webtask
