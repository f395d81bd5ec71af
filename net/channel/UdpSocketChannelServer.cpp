/*
 * Sets up a UDP socket step by step (buffers, non-blocking mode, then bind) and hands it to a
 * channel, which answers the later queries.
 */
#include "net/channel/UdpSocketChannelServer.h"

#include "net/channel/UdpSocketChannel.h"
#include "net/socket/Socket.h"

namespace qk::net {

UdpSocketChannelServer::UdpSocketChannelServer(SocketEventSelector* selector,
                                               const SocketAddress& bindAddress) {
    Socket socket(Socket::UDP);
    socket.setSendBufferSize(SOCKET_BUFFER_SIZE);
    socket.setRecvBufferSize(SOCKET_BUFFER_SIZE);
    if (!socket.setBlocking(false)) {
        return;
    }
    if (socket.bind(bindAddress)) {
        channel = std::make_unique<UdpSocketChannel>(&socket, selector);
    } else {
        // An invalid socket yields a channel that exists but never opens, unlike the early return,
        // which leaves the pointer null.
        Socket none;
        channel = std::make_unique<UdpSocketChannel>(&none, selector);
    }
}

// Defined here because unique_ptr needs the complete channel type to delete it.
UdpSocketChannelServer::~UdpSocketChannelServer() = default;

bool UdpSocketChannelServer::isOpen() const {
    return channel != nullptr && channel->isOpen();
}

SocketAddress UdpSocketChannelServer::localAddress() const {
    return isOpen() ? channel->localAddress() : SocketAddress::ANY;
}

} // namespace qk::net
