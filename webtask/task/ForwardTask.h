#pragma once

#include <atomic>
#include <functional>

#include "core/Array.h"
#include "core/lang/CriticalSection.h"
#include "core/lang/Thread.h"
#include "webtask/forward/ForwardTimings.h"
#include "webtask/task/ForwardConnection.h"
#include "webtask/task/ForwardOption.h"

namespace webtask {

class AccessControlService;

// One forward option running on a thread of its own for as long as the
// option is applied: connect, bind, serve the server's channel commands until
// the connection drops or the task is stopped, unbind, and start over at most
// every 10 s. The subclasses own the thread and run the passes.
//
// The user-interface thread reaches a task only through: deletion (which
// waits for the thread), takeConnections, delay() and setAccessChanged().
class ForwardTask {
public:
    virtual ~ForwardTask();
    ForwardTask(const ForwardTask&) = delete;
    ForwardTask& operator=(const ForwardTask&) = delete;

    const ForwardOption& option() const { return m_option; }
    // The tunnel's smoothed ping time in ms; -1 while not bound or not pinged.
    int delay() const { return m_delay.load(); }
    // The access list changed: running TCP tasks re-check their connections.
    void setAccessChanged() { m_accessChanged.store(true); }
    // User-interface thread. A snapshot of the relayed connections, built by
    // the task thread on request: true with an empty array at once while the
    // tunnel is not bound; false (out untouched) when no snapshot came within
    // 3000 ms.
    bool takeConnections(qk::core::Array<ForwardConnection>& out);

    // Entries of "channel_connect" beyond this are refused.
    static constexpr int MAX_RELAYED_CHANNELS = 4096;

protected:
    ForwardTask(AccessControlService* acs, const ForwardOption& option, const ForwardTimings& timings);

    // The thread's body: passes, each at most every passSpacingMs, while the
    // thread runs.
    void _runPasses(const std::function<void()>& pass);
    bool _isRunning() const;
    void _log(const qk::core::String& text) const;
    // Task thread: replaces the snapshot under the lock.
    void _publishConnections(qk::core::Array<ForwardConnection>&& connections);

    AccessControlService* m_acs;
    ForwardOption m_option;
    qk::core::CriticalSection m_lock;
    std::atomic<int> m_delay{-1};
    std::atomic<bool> m_accessChanged{false};
    std::atomic<bool> m_snapshotReady{true};
    qk::core::Array<ForwardConnection> m_connections;
    ForwardTimings m_timings;
    // The subclass's thread, whose state is the run flag.
    const qk::core::Thread* m_runThread = nullptr;
};

} // namespace webtask
