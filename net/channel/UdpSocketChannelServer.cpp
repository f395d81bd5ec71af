#include "net/channel/UdpSocketChannelServer.h"

#include "net/channel/UdpSocketChannel.h"
#include "net/socket/Socket.h"

namespace qk::net {

UdpSocketChannelServer::UdpSocketChannelServer(SocketEventSelector* selector,
                                               const SocketAddress& bindAddress)
    : channel(nullptr) {
    Socket socket(Socket::UDP);
    socket.setSendBufferSize(SOCKET_BUFFER_SIZE);
    socket.setRecvBufferSize(SOCKET_BUFFER_SIZE);
    if (!socket.setBlocking(false)) {
        return;
    }
    if (socket.bind(bindAddress)) {
        channel = new UdpSocketChannel(&socket, selector);
    } else {
        Socket none;
        channel = new UdpSocketChannel(&none, selector);
    }
}

UdpSocketChannelServer::~UdpSocketChannelServer() {
    delete channel;
}

bool UdpSocketChannelServer::isOpen() const {
    return channel != nullptr && channel->isOpen();
}

SocketAddress UdpSocketChannelServer::localAddress() const {
    return isOpen() ? channel->localAddress() : SocketAddress::ANY;
}

} // namespace qk::net
