#pragma once

#include <functional>

#include "core/io/StreamBuffer.h"
#include "net/channel/HttpResponseReader.h"
#include "net/channel/TcpSocketChannel.h"

namespace qk::net {

class HttpRequest;
class HttpResponse;

// A TCP channel that writes HTTP requests and parses the responses that come
// back, handing each complete response to its owner. The base channel's
// onRecv and onClose are taken by the channel itself; owners use the two hooks
// below. Runs on its selector's thread; hooks must not destroy the channel.
class HttpClientChannel : public TcpSocketChannel {
public:
    // bufferLimit bounds the body of one response and, with room for the
    // head, the unread bytes; keepCapacity is the capacity the buffers keep.
    HttpClientChannel(Socket* socket, SocketEventSelector* selector, int bufferLimit, int keepCapacity);
    ~HttpClientChannel() override;

    // Only while open: the request line, the headers and the body when not
    // empty, written as one send.
    bool sendRequest(const HttpRequest& request);
    bool sendChunk(const core::Binary& data);

    // No partial response held, nothing unread, still open, and the peer has
    // sent nothing since (neither data nor a close): the connection can carry
    // another request.
    bool isReusable();

    // Takes every byte read but not parsed: after a 2xx answer to CONNECT,
    // the tunnel's first bytes that arrived along with the answer.
    core::Binary takeUnread();

    // One complete response.
    std::function<void(HttpResponse&)> onResponse;
    // The connection closed, after any response the close completed.
    std::function<void()> onClose;

private:
    void _onRecv(core::Binary& data);
    void _onClose();
    void _deliver(HttpResponse& response);
    bool _sendWritten();

    core::StreamBuffer m_readBuffer;
    core::StreamBuffer m_writeBuffer;
    HttpResponseReader m_reader;
};

} // namespace qk::net
