#include "webtask/task/ForwardClient.h"

#include "webtask/task/ForwardTask.h"
#include "webtask/task/ForwardTaskService.h"

namespace webtask {

// The manager is handed the service's address before the service is built;
// it only stores it, and no task runs before the constructor has returned.
ForwardClient::ForwardClient(const ForwardTimings& timings) : m_manager(&m_acs, timings) {}

ForwardClient::~ForwardClient() {
    m_manager.deleteAll();
}

void ForwardClient::applyOptions(const qk::core::Array<ForwardOption>& options) {
    ForwardTaskService service(&m_manager);
    service.apply(options);
}

void ForwardClient::setAccessControl(const AccessControlConfig& config) {
    m_acs.setConfig(config);
    for (ForwardTask* task : m_manager.tasks()) {
        task->setAccessChanged();
    }
}

} // namespace webtask
