#include "webtask/forward/TunnelChannel.h"

#include <algorithm>
#include <utility>

#include "core/DateTime.h"
#include "core/PackageCodec.h"
#include "core/System.h"
#include "core/lang/Thread.h"
#include "net/URL.h"
#include "net/channel/SizeHeaderTcpSocketChannel.h"
#include "net/socket/Socket.h"
#include "webtask/forward/DirectConnector.h"
#include "webtask/forward/ForwardLog.h"
#include "webtask/forward/HostResolution.h"
#include "webtask/forward/HttpsProxyConnector.h"
#include "webtask/forward/TunnelKeys.h"
#include "webtask/forward/TunnelValue.h"

namespace webtask {

using qk::core::Binary;
using qk::core::String;

namespace {

constexpr int SELECT_TICK_MS = 1000;
// A fixed kernel send buffer on the tunnel connection: the engine's own queue
// and its congestion limit, not the kernel, decide how far a slow server lets
// the relay run ahead.
constexpr int SOCKET_BUFFER_BYTES = 65536;
// The receive side holds more: the server goes on sending while the engine
// writes what it read to the targets, and one read takes what it holds, so
// the packages of one read for a connection leave in one write. It costs
// the kernel's memory, not the engine's.
constexpr int RECV_BUFFER_BYTES = 262144;
// One frame may be large (a UDP datagram, a burst of channel data) but the
// unread bytes of a stalled stream stay bounded.
constexpr int FRAME_BUFFER_LIMIT = 10485760;
constexpr int FRAME_KEEP_CAPACITY = 10240;
constexpr int KEPT_BUFFER_BYTES = 65536;
// The bind reply's "sleep" is the server's to choose; stopping a forward
// waits for the task thread, so the sleep is bounded and sliced.
constexpr int MAX_SLEEP_MS = 1000;
constexpr int SLEEP_SLICE_MS = 100;
// A reply is awaited in slices of this, each ending with a look at the run
// state: a stop is seen within one.
constexpr int WAIT_SLICE_MS = 100;
// The unbind that a stop sends waits for its reply at most this long.
constexpr int STOP_UNBIND_MS = 2000;

int _tick32() {
    return static_cast<int>(static_cast<unsigned int>(qk::core::System::tickCount()));
}

int _elapsed32(int since) {
    return static_cast<int>(static_cast<unsigned int>(_tick32()) - static_cast<unsigned int>(since));
}

} // namespace

TunnelChannel::TunnelChannel(const String& server, const qk::net::URL& proxy, const ForwardTimings& timings,
                             KeepRunning keepRunning)
    : keepRunning(std::move(keepRunning)), m_selector(SELECT_TICK_MS), m_pingTimer(timings.pingIntervalMs),
      m_requestTimeoutMs(timings.requestTimeoutMs) {
    qk::net::Socket socket;
    if (!_connect(server, &socket, proxy, timings.connectTimeoutMs, this->keepRunning)) {
        return;
    }
    socket.setNoDelay(true);
    socket.setSendBufferSize(SOCKET_BUFFER_BYTES);
    socket.setRecvBufferSize(RECV_BUFFER_BYTES);
    m_channel = std::make_unique<qk::net::SizeHeaderTcpSocketChannel>(
        &socket, &m_selector, FRAME_BUFFER_LIMIT, FRAME_KEEP_CAPACITY);
    m_channel->recvBufferKeep = KEPT_BUFFER_BYTES;
    m_channel->sendBufferKeep = KEPT_BUFFER_BYTES;
    m_channel->readChunk = RECV_BUFFER_BYTES;
    m_channel->onPacketData = [this](const char* payload, int length) { _onRecvPackage(payload, length); };
    m_channel->onPacketsRead = [this] {
        if (onPushesRead) {
            onPushesRead();
        }
    };
    m_selector.onPassEnd = [this] {
        if (m_flushWanted) {
            _flush();
        }
    };
    // The first tick pings at once.
    m_pingTimer.elapse(m_pingTimer.remaining());
}

TunnelChannel::~TunnelChannel() {
    m_channel.reset();
}

bool TunnelChannel::_connect(const String& server, qk::net::Socket* socket, const qk::net::URL& proxy) {
    return _connect(server, socket, proxy, ForwardTimings().connectTimeoutMs);
}

bool TunnelChannel::_connect(const String& server, qk::net::Socket* socket, const qk::net::URL& proxy,
                             int timeoutMs, const KeepRunning& keepRunning) {
    const qk::net::URL& none = qk::net::URL::empty();
    if (proxy.scheme == none.scheme && proxy.host == none.host && proxy.path == none.path &&
        proxy.query == none.query && proxy.fragment == none.fragment) {
        DirectConnector connector;
        return connector.connnect(server, socket, timeoutMs, keepRunning);
    }
    if (proxy.scheme.toLower() == u"https") {
        HttpsProxyConnector connector(resolveHostPort(proxy.host));
        return connector.connect(server, socket, timeoutMs, keepRunning);
    }
    return false;
}

bool TunnelChannel::isConnected() const {
    return m_channel != nullptr && m_channel->isOpen();
}

int TunnelChannel::backlog() const {
    if (m_channel == nullptr) {
        return 0;
    }
    return m_channel->unsentBytes();
}

bool TunnelChannel::_send(const Package& package) {
    if (!isConnected()) {
        return false;
    }
    // Encoded straight into the connection's send queue, behind its header.
    m_flushWanted = true;
    if (!m_channel->sendFrame([&package](Binary* out) { qk::core::PackageCodec::append(package, out); })) {
        return false;
    }
    _flush();
    return true;
}

bool TunnelChannel::_queueFrame(const char* frame, int length) {
    if (!isConnected()) {
        return false;
    }
    m_flushWanted = true;
    return m_channel->send(frame, length);
}

void TunnelChannel::_flush() {
    // Written now rather than at the next selector pass: relayed bytes are
    // latency on a player's round trip. Inside the connection's own event a
    // write cannot start here; the end of the pass writes the bytes.
    if (!isConnected() || m_channel->isInEvent()) {
        return;
    }
    m_flushWanted = false;
    m_channel->onEvent(qk::net::ISocketEventHandler::EVENT_WRITE);
}

bool TunnelChannel::onPackageData(const char*, int) {
    return false;
}

void TunnelChannel::_onRecvPackage(const char* payload, int length) {
    if (onPackageData(payload, length)) {
        return;
    }
    // Decoded where the frame lies: the payload is not copied out first.
    Package package;
    qk::core::PackageCodec::decode(payload, length, &package);
    if (!package.contains(TunnelKeys::code())) {
        int arrival = _tick32();
        ReplyFunction reply = [this, arrival](Package&& answer) {
            if (answer.isEmpty()) {
                return;
            }
            answer[TunnelKeys::agentTick()] = TunnelValue::fromInt(_elapsed32(arrival));
            answer[TunnelKeys::agentStamp()] = TunnelValue::fromLong(qk::core::DateTime::now().seconds());
            _send(answer);
        };
        onPackage(package, reply);
        return;
    }
    if (m_awaitingReply) {
        m_awaitingReply = false;
        m_lastReply = std::move(package);
    }
}

void TunnelChannel::onPackage(Package&, const ReplyFunction& reply) {
    reply(Package());
}

bool TunnelChannel::_isStopping() const {
    return keepRunning && !keepRunning();
}

bool TunnelChannel::_waitReply(const Package& request, Package* reply, int timeoutMs, bool stoppable) {
    if (!isConnected() || reply == nullptr || !_send(request)) {
        return false;
    }
    m_awaitingReply = true;
    qk::core::Timer timer(timeoutMs);
    for (;;) {
        if (!isConnected() || timer.isTimeout() || (stoppable && _isStopping())) {
            m_awaitingReply = false;
            return false;
        }
        // In slices, so that a stop is seen within one.
        m_selector.run(std::max(1, std::min(WAIT_SLICE_MS, timer.remaining())));
        if (!m_lastReply.isEmpty()) {
            break;
        }
    }
    *reply = std::move(m_lastReply);
    m_lastReply.clear();
    return true;
}

bool TunnelChannel::request(const Package& request, Package* reply) {
    return _request(request, reply, m_requestTimeoutMs, true);
}

bool TunnelChannel::_request(const Package& request, Package* reply, int timeoutMs, bool stoppable) {
    Package answer;
    if (!_waitReply(request, &answer, timeoutMs, stoppable)) {
        m_lastCode = -1;
        m_lastMsg = u"请求失败";
        return false;
    }
    m_lastCode = TunnelValue::toInt(answer.value(TunnelKeys::code()));
    m_lastMsg = TunnelValue::toText(answer.value(TunnelKeys::msg()));
    bool success = TunnelValue::toText(answer.value(TunnelKeys::code())) == u"0";
    if (success && reply != nullptr) {
        *reply = std::move(answer);
    }
    return success;
}

void TunnelChannel::_abort() {
    if (m_channel != nullptr) {
        m_channel->abort();
    }
}

bool TunnelChannel::bind(const String& key) {
    if (!isConnected()) {
        return false;
    }
    Package bindRequest;
    bindRequest[TunnelKeys::doKey()] = Binary("bind");
    bindRequest[TunnelKeys::key()] = TunnelValue::fromText(key);
    Package reply;
    if (!request(bindRequest, &reply)) {
        _abort();
        return false;
    }
    m_boundKey = key;
    m_sleepMs = std::clamp(TunnelValue::toInt(reply.value(TunnelKeys::sleep())), 0, MAX_SLEEP_MS);
    return true;
}

bool TunnelChannel::unbind() {
    if (!isConnected()) {
        return false;
    }
    m_boundKey.clear();
    Package unbindRequest;
    unbindRequest[TunnelKeys::doKey()] = Binary("unbind");
    if (_isStopping()) {
        // The stop goes on, so the server still hears of it; but a server
        // that does not answer holds the stopping window only this long.
        return _request(unbindRequest, nullptr, std::min(m_requestTimeoutMs, STOP_UNBIND_MS), false);
    }
    return request(unbindRequest);
}

bool TunnelChannel::ping() {
    int t0 = _tick32();
    Package pingRequest;
    pingRequest[TunnelKeys::doKey()] = Binary("ping");
    Package reply;
    if (!_waitReply(pingRequest, &reply, m_requestTimeoutMs)) {
        m_delay = -1.0;
        return false;
    }
    double rtt = static_cast<double>(_elapsed32(t0));
    if (m_delay < 0 || m_delay > rtt) {
        m_delay = rtt;
    } else {
        m_delay = 0.8 * m_delay + 0.2 * rtt;
    }
    return TunnelValue::toText(reply.value(TunnelKeys::code())) == u"0";
}

void TunnelChannel::tick() {
    if (!isConnected()) {
        return;
    }
    m_selector.run(SELECT_TICK_MS);
    if (m_pingTimer.isTimeout()) {
        m_pingTimer.rearm();
        // A ping cut short by a stop is no failure of the server's: the
        // connection stays for the unbind that follows.
        if (!ping() && !_isStopping()) {
            ForwardLog::line(m_boundKey, u"> Ping失败, 断开服务器");
            _abort();
        }
    }
    _sleep();
}

void TunnelChannel::_sleep() {
    int left = m_sleepMs;
    while (left > 0 && !_isStopping()) {
        int slice = std::min(left, SLEEP_SLICE_MS);
        qk::core::Thread::sleep(slice);
        left -= slice;
    }
}

} // namespace webtask
