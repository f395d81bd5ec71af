#pragma once

#include "core/lang/CriticalSection.h"
#include "webtask/task/AccessControlConfig.h"

namespace webtask {

// The access list every forward task consults for each remote peer. Set from
// the user-interface thread, read from the task threads, both under one lock,
// so a task never sees half a list.
class AccessControlService {
public:
    AccessControlService() = default;
    virtual ~AccessControlService() = default;
    AccessControlService(const AccessControlService&) = delete;
    AccessControlService& operator=(const AccessControlService&) = delete;

    bool isAllowed(const qk::net::IpAddress& address);
    void setConfig(const AccessControlConfig& config);

private:
    AccessControlConfig m_config;
    qk::core::CriticalSection m_lock;
};

} // namespace webtask
