#pragma once

// A library socket connected to a raw peer on 127.0.0.1, a loop driver for a
// selector with a watchdog, and the idle time-out check every channel shares.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "net/channel/SocketChannelBase.h"
#include "net/socket/Socket.h"
#include "net/socket/SocketEventSelector.h"
#include "tests/net/RawPeer.h"
#include "tests/support/TestSupport.h"

namespace qk::test {

struct SocketPair {
    net::Socket ours;
    Fd peer;
};

// 127.0.0.1:port as the library's address.
inline net::SocketAddress loopbackAddress(uint16_t port) {
    return net::SocketAddress(net::IpAddress(LOOPBACK), port);
}

// ours is blocking and connected; peer is the accepted raw end.
inline SocketPair connectedPair() {
    SocketPair pair;
    Fd listener = rawListener();
    net::Socket socket(net::Socket::TCP);
    if (listener.valid() && socket.connect(loopbackAddress(portOf(listener.get())))) {
        pair.peer = rawAccept(listener.get());
        pair.ours.swap(socket);
    }
    return pair;
}

// Runs the selector in short passes until the condition holds or limitMs
// passes; whether it held.
inline bool runUntil(net::SocketEventSelector& selector, const std::function<bool()>& condition,
                     int limitMs = HANG_MS) {
    return waitFor(
        [&] {
            selector.run(2);
            return condition();
        },
        std::chrono::milliseconds(limitMs));
}

// Runs the selector for about ms.
inline void runFor(net::SocketEventSelector& selector, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        selector.run(2);
    }
}

// Arms the channel's idle timer at ms and runs the selector until a hook
// fires (HANG_MS at the most); the hooks that fired, in order: "t" for onTimeout,
// "c" for onClose. The hooks stay replaced.
inline std::string idleTimeoutHooks(net::SocketEventSelector& selector, net::SocketChannelBase& channel,
                                    int ms = 40) {
    // Shared, so the hooks stay valid after this returns.
    auto order = std::make_shared<std::string>();
    channel.idleTimer.restart(ms);
    channel.onTimeout = [order] { *order += "t"; };
    channel.onClose = [order] { *order += "c"; };
    runUntil(selector, [&] { return !order->empty(); });
    return *order;
}

} // namespace qk::test
