#pragma once

#include "core/lang/Thread.h"
#include "webtask/task/ForwardTask.h"

namespace webtask {

class UdpForwardChannelManager;

// A forward task that relays the server's UDP peers to the local target, one
// local socket per peer. Thread as for the TCP task.
class UdpForwardTask : public ForwardTask {
public:
    UdpForwardTask(AccessControlService* acs, const ForwardOption& option,
                   const ForwardTimings& timings = ForwardTimings());
    ~UdpForwardTask() override;

private:
    void _threadLoopUdp();

    qk::core::Thread m_thread;
};

} // namespace webtask
