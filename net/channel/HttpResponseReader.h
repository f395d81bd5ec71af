#pragma once

#include <functional>

#include "net/channel/HttpResponse.h"

namespace qk::core {
class StreamBuffer;
}

namespace qk::net {

// The response side of the client channel's parse loop, apart from any
// socket: status line, header block, then a body framed by Content-Length, by
// chunks, by the end of the connection, or empty (always empty for 204, 304
// and a 2xx answer to CONNECT). Several responses may follow one another in
// one buffer. Header names are matched without regard to case. Used on the
// channel's thread only.
class HttpResponseReader {
public:
    using Deliver = std::function<void(HttpResponse&)>;

    // Parse states.
    static constexpr int WAIT_STATUS = 0;
    static constexpr int WAIT_HEADERS = 1;
    static constexpr int WAIT_BODY = 2;
    static constexpr int COMPLETE = 3;
    // A 2xx answer to CONNECT was delivered: the bytes after its head belong
    // to the tunnel and are left in the buffer, unread.
    static constexpr int TUNNEL = 4;

    // bodyLimit: the most body bytes one response may gather.
    explicit HttpResponseReader(int bodyLimit);

    // The method of the request the next response answers. A 2xx answer to
    // CONNECT has no body whatever its headers say, and ends the HTTP stream.
    void setRequestMethod(const core::String& method) { m_method = method; }

    // Consumes what the buffer holds and calls deliver for every complete
    // response. False once the stream is broken (a head above the size cap, a
    // chunk-size line without digits, a body above the limit); it stays broken.
    bool parse(core::StreamBuffer* buffer, const Deliver& deliver);
    // The connection ended: a body that runs until the close is complete and
    // delivered, as is a Content-Length body cut short (shorter than
    // announced, which its reader sees). A chunked body cut off is not
    // delivered: what is buffered is no body.
    void finish(core::StreamBuffer* buffer, const Deliver& deliver);

    // The stream can no longer be read (the channel overflowed): nothing more
    // is delivered, not even at the close.
    void breakStream() { m_broken = true; }

    int state() const { return m_state; }
    bool isBroken() const { return m_broken; }
    // No response begun and none broken.
    bool isAtRest() const { return m_state == WAIT_STATUS && !m_broken; }
    // The response being built.
    const HttpResponse& response() const { return m_response; }

private:
    enum class Framing { LENGTH, CHUNKED, UNTIL_CLOSE, NONE };

    Framing _framing() const;
    void _deliver(const Deliver& deliver);
    bool _fail();
    bool _opensTunnel() const;

    int m_bodyLimit;
    int m_state = WAIT_STATUS;
    bool m_broken = false;
    HttpResponse m_response;
    core::String m_method;
};

} // namespace qk::net
