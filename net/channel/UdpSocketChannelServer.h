#pragma once

#include <memory>

#include "net/socket/SocketAddress.h"

namespace qk::net {

class SocketEventSelector;
class UdpSocketChannel;

// Makes, sizes and binds a UDP socket and owns the channel on it. The owner
// sets the hooks and the credit on the channel directly; isOpen() tells
// whether the set-up worked. Runs on the selector's thread.
class UdpSocketChannelServer {
public:
    // Socket buffer sizes asked for, both directions.
    static constexpr int SOCKET_BUFFER_SIZE = 0x10000;

    // No channel when the socket cannot be made non-blocking; a channel that is
    // never open when the bind fails.
    UdpSocketChannelServer(SocketEventSelector* selector, const SocketAddress& bindAddress);
    virtual ~UdpSocketChannelServer();
    UdpSocketChannelServer(const UdpSocketChannelServer&) = delete;
    UdpSocketChannelServer& operator=(const UdpSocketChannelServer&) = delete;

    bool isOpen() const;
    // The channel's local address when open, else SocketAddress::ANY.
    SocketAddress localAddress() const;

    // Owned; null when the socket could not be set up.
    std::unique_ptr<UdpSocketChannel> channel;
};

} // namespace qk::net
