#pragma once

#include <functional>

#include "core/Array.h"
#include "core/String.h"
#include "net/socket/IpAddress.h"
#include "net/socket/SocketAddress.h"
#include "util/dist/TaskPool.h"

namespace webtask {

// How fast each tunnel server answers: for addresses written as host ":"
// port, the time a TCP connection takes, measured for all addresses at once
// on a pool of worker threads and handed back on the caller's thread.
// Values in milliseconds: 0 or more the smallest connect time of up to three
// tries, NOT_CONNECTED when none connected, UNRESOLVED when the host has no
// address.
//
// ping blocks its caller (the owner's thread, which owns the pool); the
// measurements run on the workers, each with its own selector and socket.
class DelayDetector {
public:
    // All IPv4 addresses of a host name; tests give one that needs no DNS.
    using Resolver = std::function<qk::core::Array<qk::net::IpAddress>(const qk::core::String& host)>;

    static constexpr int NOT_CONNECTED = -1;
    static constexpr int UNRESOLVED = -2;
    // One connect's time-out, and the time after which no further try of
    // an address starts.
    static constexpr int CONNECT_TIMEOUT_MS = 3000;
    static constexpr int BUDGET_MS = 3000;
    static constexpr int TRIES = 3;
    // How often the caller collects results, and the selector's step.
    static constexpr int POLL_MS = 100;
    static constexpr int STEP_MS = 10;

    // Starts the pool's threads. The resolver is called on the workers.
    explicit DelayDetector(int threads, Resolver resolver = qk::net::IpAddress::resolve);
    // Ends the pool's threads.
    virtual ~DelayDetector();
    DelayDetector(const DelayDetector&) = delete;
    DelayDetector& operator=(const DelayDetector&) = delete;

    // One value per address in delays (emptied first), in the same order;
    // returns when every address has been measured.
    void ping(const qk::core::Array<qk::core::String>& addresses, qk::core::Array<int>* delays);

private:
    friend class DelayDetectorTest;

    // The host before the first ":" (all of it without one), the port after
    // it as a decimal number (0 when absent or no number), the host
    // resolved.
    static qk::net::SocketAddress _parseHostPort(const qk::core::String& hostPort, const Resolver& resolver);
    // A dotted address as it is; else one address of the name picked at
    // random; 0.0.0.0 when it has none.
    static qk::net::IpAddress _resolveHost(const qk::core::String& host, const Resolver& resolver);
    static int _measure(const qk::core::String& hostPort, const Resolver& resolver);
    // Up to TRIES connections while the budget lasts, each measured by
    // connectOnce; the smallest value of 0 or more, else NOT_CONNECTED.
    static int _bestOf(const qk::net::SocketAddress& address,
                       const std::function<int(const qk::net::SocketAddress&)>& connectOnce);
    // The milliseconds one non-blocking connect takes; NOT_CONNECTED when it
    // fails or times out. Nothing is sent; the socket is closed at once.
    static int _calcSpeed(const qk::net::SocketAddress& address);

    qk::util::TaskPool m_pool;
    Resolver m_resolver;
};

} // namespace webtask
