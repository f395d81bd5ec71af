#pragma once

#include "core/lang/Thread.h"
#include "webtask/task/ForwardTask.h"

namespace webtask {

class TcpForwardChannelManager;
class TcpTunnelChannel;

// A forward task that relays the server's TCP connections to the local
// target. The thread starts in the constructor; the destructor stops it and
// waits for the current pass to end (its unbind included).
class TcpForwardTask : public ForwardTask {
public:
    TcpForwardTask(AccessControlService* acs, const ForwardOption& option,
                   const ForwardTimings& timings = ForwardTimings());
    ~TcpForwardTask() override;

private:
    void _threadLoopTcp();
    void _wireCallbacks(TcpTunnelChannel& tunnel, TcpForwardChannelManager& manager);
    void _kickRefused(TcpTunnelChannel& tunnel, TcpForwardChannelManager& manager);

    qk::core::Thread m_thread;
};

} // namespace webtask
