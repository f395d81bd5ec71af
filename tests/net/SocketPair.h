#pragma once

// A library socket connected to a raw peer on 127.0.0.1, and a loop driver
// for a selector with a watchdog.

#include <chrono>
#include <functional>

#include "net/socket/Socket.h"
#include "net/socket/SocketEventSelector.h"
#include "tests/net/RawPeer.h"
#include "tests/support/TestSupport.h"

namespace qk::test {

struct SocketPair {
    net::Socket ours;
    Fd peer;
};

// ours is blocking and connected; peer is the accepted raw end.
inline SocketPair connectedPair() {
    SocketPair pair;
    Fd listener = rawListener();
    net::Socket socket(net::Socket::TCP);
    if (listener.valid() &&
        socket.connect(net::SocketAddress(net::IpAddress(LOOPBACK), portOf(listener.get())))) {
        pair.peer = rawAccept(listener.get());
        pair.ours.swap(socket);
    }
    return pair;
}

// Runs the selector in short passes until the condition holds or limitMs
// passes; whether it held.
inline bool runUntil(net::SocketEventSelector& selector, const std::function<bool()>& condition,
                     int limitMs = 5000) {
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

} // namespace qk::test
