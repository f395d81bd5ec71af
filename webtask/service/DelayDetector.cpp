/*
 * Measures connect times for a list of addresses in parallel. ping submits one task per address;
 * each worker parses and resolves it, then _bestOf repeats _calcSpeed and keeps the smallest time.
 * The results travel back as completions that run inside m_pool.poll() on the calling thread, so
 * the result array needs no lock.
 */
#include "webtask/service/DelayDetector.h"

#include <cstdint>

#include "core/Random.h"
#include "core/System.h"
#include "core/Timer.h"
#include "core/lang/Thread.h"
#include "net/socket/Socket.h"
#include "net/socket/SocketEventSelector.h"
#include "net/socket/TcpSocketConnector.h"

namespace webtask {

using qk::core::Array;
using qk::core::String;
using qk::net::IpAddress;
using qk::net::SocketAddress;

DelayDetector::DelayDetector(int threads, Resolver resolver)
    : m_pool(threads), m_resolver(std::move(resolver)) {}

DelayDetector::~DelayDetector() = default;

void DelayDetector::ping(const Array<String>& addresses, Array<int>* delays) {
    if (delays == nullptr) {
        return;
    }
    delays->clear();
    // Sized before the first task is submitted, because each completion writes to its own index.
    delays->resize(addresses.count(), NOT_CONNECTED);
    for (int i = 0; i < addresses.count(); ++i) {
        const String hostPort = addresses[i];
        // The task gets its own copies of the address and resolver, so a worker does not reach
        // into the detector or the caller's array.
        const Resolver resolver = m_resolver;
        m_pool.submit([i, hostPort, resolver, delays](qk::util::TaskPool::Completion& done) {
            const int delay = _measure(hostPort, resolver);
            // Only the caller's thread writes the results.
            done = [i, delay, delays] { (*delays)[i] = delay; };
        });
    }
    // Must not return while tasks are pending, as their completions hold the caller's delays
    // pointer. The second test skips a needless 100 ms sleep after the last result.
    while (m_pool.pending > 0) {
        m_pool.poll();
        if (m_pool.pending > 0) {
            qk::core::Thread::sleep(POLL_MS);
        }
    }
}

IpAddress DelayDetector::_resolveHost(const String& host, const Resolver& resolver) {
    if (IpAddress::isValid(host)) {
        return IpAddress(host);
    }
    const Array<IpAddress> all = resolver ? resolver(host) : Array<IpAddress>();
    if (all.isEmpty()) {
        return IpAddress();
    }
    // Created per call, so workers share no generator state.
    qk::core::Random random;
    return all[random.next(all.count())];
}

SocketAddress DelayDetector::_parseHostPort(const String& hostPort, const Resolver& resolver) {
    const int colon = hostPort.indexOf(u':');
    const String host = colon < 0 ? hostPort : hostPort.left(colon);
    int port = 0;
    if (colon >= 0) {
        port = hostPort.substring(colon + 1, hostPort.length()).toInt();
    }
    // The cast keeps the low 16 bits: a port of 70000 becomes 4464.
    return SocketAddress(_resolveHost(host, resolver), static_cast<std::uint16_t>(port));
}

int DelayDetector::_measure(const String& hostPort, const Resolver& resolver) {
    const SocketAddress address = _parseHostPort(hostPort, resolver);
    if (address.ip == IpAddress()) {
        return UNRESOLVED;
    }
    return _bestOf(address, _calcSpeed);
}

int DelayDetector::_bestOf(const SocketAddress& address,
                           const std::function<int(const SocketAddress&)>& connectOnce) {
    const qk::core::Timer budget(BUDGET_MS);
    int result = NOT_CONNECTED;
    // The budget is checked only between tries, so a try already started runs to its own end. One
    // that uses its full 3000 ms leaves no time for another.
    for (int attempt = 0; attempt < TRIES && !budget.isTimeout(); ++attempt) {
        const int value = connectOnce(address);
        // result < 0 lets the first success replace NOT_CONNECTED; tries of -1, 40 and 25 give 25.
        if (value >= 0 && (result < 0 || value < result)) {
            result = value;
        }
    }
    return result;
}

int DelayDetector::_calcSpeed(const SocketAddress& address) {
    const long long started = qk::core::System::tickCount();
    qk::net::SocketEventSelector selector(0);
    qk::net::TcpSocketConnector connector(&selector);
    bool connected = false;
    connector.connect(
        address,
        [&connected](qk::net::Socket* socket) {
            // The socket left in the callback is closed by the connector.
            connected = socket != nullptr && socket->isValid();
        },
        CONNECT_TIMEOUT_MS);
    // The connect advances only while this thread runs the selector; the callback sets connected
    // before the loop ends.
    while (connector.isConnecting()) {
        selector.run(STEP_MS);
    }
    if (!connected) {
        return NOT_CONNECTED;
    }
    return static_cast<int>(static_cast<std::uint32_t>(qk::core::System::tickCount() - started));
}

} // namespace webtask
