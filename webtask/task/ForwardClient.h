#pragma once

#include "core/Array.h"
#include "core/lang/ThreadAffinity.h"
#include "webtask/forward/ForwardTimings.h"
#include "webtask/task/AccessControlConfig.h"
#include "webtask/task/AccessControlService.h"
#include "webtask/task/ForwardOption.h"
#include "webtask/task/ForwardTaskManager.h"

namespace webtask {

class ForwardTask;

// The tunnel engine's entry point: runs exactly the forwards of the last list
// applied, and owns the access list every task consults. User-interface
// thread only: the first call after construction binds the client to its
// caller, and debug builds check every later call (the destructor too).
class ForwardClient {
public:
    explicit ForwardClient(const ForwardTimings& timings = ForwardTimings());
    // Deletes every task first (each waits for its thread).
    virtual ~ForwardClient();
    ForwardClient(const ForwardClient&) = delete;
    ForwardClient& operator=(const ForwardClient&) = delete;

    // Returns when every stopped task's thread has ended.
    void applyOptions(const qk::core::Array<ForwardOption>& options);
    // Running TCP tasks re-check their relayed connections.
    void setAccessControl(const AccessControlConfig& config);
    const qk::core::Array<ForwardTask*>& tasks() const;

private:
    ForwardTaskManager m_manager;
    AccessControlService m_acs;
    mutable qk::core::ThreadAffinity m_thread;
};

} // namespace webtask
