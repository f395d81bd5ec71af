#pragma once

#include <atomic>
#include <functional>
#include <utility>

#include "core/Array.h"
#include "core/lang/CriticalSection.h"
#include "core/lang/Thread.h"
#include "webtask/forward/ForwardTimings.h"
#include "webtask/task/ForwardConnection.h"
#include "webtask/task/ForwardOption.h"

namespace webtask {

class AccessControlService;
class TunnelChannel;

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
    // Task thread: the snapshot of a relay manager's channels (TCP or UDP).
    template <typename Manager> void _snapshotOf(const Manager& manager, const char16_t* protocol);

    // The steps of a pass that both kinds share; each writes its log line and
    // false ends the pass. The server text is checked and the connect line
    // written before the tunnel is built.
    bool _beginPass();
    bool _checkConnected(const TunnelChannel& tunnel);
    // tag: " [TCP]" or " [UDP]".
    bool _bind(TunnelChannel& tunnel, const char16_t* tag);
    // Serves the bound tunnel until the thread stops or the connection drops,
    // then unbinds. Each loop step: tick, update, the delay, onAccessChanged
    // (when set and the list changed), a snapshot when one was asked for.
    void _serve(TunnelChannel& tunnel, const std::function<void()>& update,
                const std::function<void()>& onAccessChanged, const std::function<void()>& snapshot);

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

template <typename Manager> void ForwardTask::_snapshotOf(const Manager& manager, const char16_t* protocol) {
    qk::core::Array<ForwardConnection> connections;
    for (const auto& entry : manager.channels()) {
        const auto* channel = entry.second.get();
        ForwardConnection connection;
        connection.protocol = protocol;
        connection.targetAddress = channel->target();
        connection.localAddress = channel->local();
        connection.peerAddress = channel->peer();
        connection.bytesToLocal = channel->bytesToLocal();
        connection.bytesFromLocal = channel->bytesFromLocal();
        connection.startTime = channel->createTime();
        connections.append(std::move(connection));
    }
    _publishConnections(std::move(connections));
}

} // namespace webtask
