#include "webtask/forward/DirectConnector.h"

#include "net/socket/Socket.h"
#include "net/socket/TcpSocketConnector.h"
#include "webtask/forward/HostResolution.h"

namespace webtask {

using qk::net::Socket;

// The selector only serves the one connect; its tick is what notices a
// time-out.
static constexpr int CONNECT_TICK_MS = 1000;
// The wait goes in slices of this, each ending with a look at keepRunning.
static constexpr int CONNECT_SLICE_MS = 100;

DirectConnector::DirectConnector() : m_selector(CONNECT_TICK_MS) {}

bool DirectConnector::connnect(const qk::core::String& server, Socket* out, int timeoutMs,
                               const std::function<bool()>& keepRunning) {
    if (out == nullptr || out->isValid()) {
        return false;
    }
    qk::net::SocketAddress address = resolveHostPort(server);
    if (address.ip.value == 0) {
        return false;
    }
    qk::net::TcpSocketConnector connector(&m_selector);
    connector.connect(
        address,
        [out](Socket* connected) {
            if (connected != nullptr) {
                out->swap(*connected);
            }
        },
        timeoutMs);
    while (connector.isConnecting()) {
        if (keepRunning && !keepRunning()) {
            // Dropped without its callback: out stays empty.
            connector.close();
            break;
        }
        m_selector.run(CONNECT_SLICE_MS);
    }
    return out->isValid();
}

} // namespace webtask
