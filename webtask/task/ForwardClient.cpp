#include "webtask/task/ForwardClient.h"

#include "webtask/task/ForwardTask.h"
#include "webtask/task/ForwardTaskService.h"

namespace webtask {

// The manager is handed the service's address before the service is built;
// it only stores it, and no task runs before the constructor has returned.
ForwardClient::ForwardClient(const ForwardTimings& timings) : m_manager(&m_acs, timings) {}

ForwardClient::~ForwardClient() {
    QK_ASSERT_THREAD(m_thread.claim());
    m_manager.deleteAll();
}

void ForwardClient::applyOptions(const qk::core::Array<ForwardOption>& options) {
    QK_ASSERT_THREAD(m_thread.claim());
    ForwardTaskService service(&m_manager);
    service.apply(options);
}

const qk::core::Array<ForwardTask*>& ForwardClient::tasks() const {
    QK_ASSERT_THREAD(m_thread.claim());
    return m_manager.tasks();
}

void ForwardClient::setAccessControl(const AccessControlConfig& config) {
    QK_ASSERT_THREAD(m_thread.claim());
    m_acs.setConfig(config);
    for (ForwardTask* task : m_manager.tasks()) {
        task->setAccessChanged();
    }
}

} // namespace webtask
