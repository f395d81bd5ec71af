/*
 * Holds the steps that a forward's passes are built from and the handover of connection snapshots
 * between two threads. _runPasses repeats a pass on the task thread, and _serve is the loop in
 * which a bound tunnel spends its time. The other thread talks to that loop through atomics:
 * takeConnections clears m_snapshotReady, the loop answers by publishing a snapshot under m_lock
 * and setting the flag again.
 */
#include "webtask/task/ForwardTask.h"

#include <algorithm>

#include "core/Assert.h"
#include "core/Timer.h"
#include "core/lang/LockGuard.h"
#include "webtask/forward/ForwardLog.h"
#include "webtask/forward/TunnelChannel.h"

namespace webtask {

namespace {

// Slices of the wait between passes: a stop is seen this quickly.
constexpr int WAIT_SLICE_MS = 100;
constexpr int SNAPSHOT_WAIT_MS = 3000;
constexpr int SNAPSHOT_POLL_MS = 10;

} // namespace

ForwardTask::ForwardTask(AccessControlService* acs, const ForwardOption& option,
                         const ForwardTimings& timings)
    : m_acs(acs), m_option(option), m_timings(timings) {
    QK_ASSERT(m_acs);
}

ForwardTask::~ForwardTask() = default;

// False as long as m_runThread is unset, so a subclass must set it before _runPasses, which would
// otherwise return without a pass.
bool ForwardTask::_isRunning() const {
    return m_runThread != nullptr && m_runThread->state() == qk::core::Thread::State::RUNNING;
}

void ForwardTask::_log(const qk::core::String& text) const {
    ForwardLog::line(m_option.key, text);
}

void ForwardTask::_runPasses(const std::function<void()>& pass) {
    while (_isRunning()) {
        // Started before the pass, so the pass's own time counts: with a spacing of 10000 ms, a
        // pass of 4 s is followed by a wait of 6 s, and one of 12 s by none.
        qk::core::Timer spacing(m_timings.passSpacingMs);
        pass();
        while (!spacing.isTimeout() && _isRunning()) {
            qk::core::Thread::sleep(std::min(WAIT_SLICE_MS, std::max(1, spacing.remaining())));
        }
    }
}

bool ForwardTask::_beginPass() {
    m_delay.store(-1);
    const qk::core::String& server = m_option.server;
    if (server.isEmpty()) {
        _log(u"> 服务器地址无效");
        return false;
    }
    if (m_option.proxy.isEmpty()) {
        _log(qk::core::String(u"> 正在连接到: ") + server);
    } else {
        _log(qk::core::String(u"> 正在连接到: ") + server + u", 代理: " + m_option.proxy);
    }
    return true;
}

bool ForwardTask::_checkConnected(const TunnelChannel& tunnel) {
    if (tunnel.isConnected()) {
        return true;
    }
    // A connect cut short by a stop is no failure worth a line.
    if (_isRunning()) {
        _log(qk::core::String(u"> 连接失败: ") + m_option.server);
    }
    return false;
}

bool ForwardTask::_bind(TunnelChannel& tunnel, const char16_t* tag) {
    _log(qk::core::String(u"> 正在绑定通道: ") + m_option.server + tag);
    if (!tunnel.bind(m_option.key)) {
        if (_isRunning()) {
            _log(qk::core::String(u"> 绑定通道失败: ") + tunnel.lastMsg());
        }
        return false;
    }
    _log(u"> 在线");
    return true;
}

void ForwardTask::_serve(TunnelChannel& tunnel, const std::function<void()>& update,
                         const std::function<void()>& onAccessChanged,
                         const std::function<void()>& snapshot) {
    while (_isRunning()) {
        if (!tunnel.isConnected()) {
            _log(qk::core::String(u"> 通道服务器断开: ") + m_option.server);
            break;
        }
        tunnel.tick();
        update();
        m_delay.store(static_cast<int>(tunnel.delay()));
        // The exchange clears the flag before the callback runs, so a change arriving during the
        // callback is kept for the next step.
        if (onAccessChanged && m_accessChanged.exchange(false)) {
            onAccessChanged();
        }
        if (!m_snapshotReady.load()) {
            snapshot();
            // Set only after snapshot() has returned; set earlier, it would let takeConnections
            // collect the array before it was filled.
            m_snapshotReady.store(true);
        }
    }
    tunnel.unbind();
    m_delay.store(-1);
}

void ForwardTask::_publishConnections(qk::core::Array<ForwardConnection>&& connections) {
    qk::core::LockGuard guard(&m_lock);
    m_connections = std::move(connections);
}

bool ForwardTask::takeConnections(qk::core::Array<ForwardConnection>& out) {
    if (m_delay.load() < 0) {
        out.clear();
        return true;
    }
    // If the tunnel drops after the check above, no loop step may answer this request, and the
    // wait then ends at its limit.
    m_snapshotReady.store(false);
    qk::core::Timer limit(SNAPSHOT_WAIT_MS);
    while (!m_snapshotReady.load()) {
        if (limit.isTimeout()) {
            return false;
        }
        qk::core::Thread::sleep(SNAPSHOT_POLL_MS);
    }
    qk::core::LockGuard guard(&m_lock);
    out.swap(m_connections);
    // The swap has put the caller's old entries into the member; they are dropped here.
    m_connections.clear();
    return true;
}

} // namespace webtask
