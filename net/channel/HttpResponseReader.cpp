/*
 * Turns buffered bytes into HTTP responses with a state machine that can stop at any shortage of
 * input and resume on the next call. parse() moves from status line to headers to body, keeping
 * the partial response and the state in members between calls, then delivers it and starts on the
 * next one. A body that runs until the close stays in the buffer until finish() collects it. Once
 * the broken flag is set, neither method delivers anything more.
 */
#include "net/channel/HttpResponseReader.h"

#include "core/io/StreamBuffer.h"
#include "net/channel/HttpCapsulator.h"

namespace qk::net {

using core::Binary;
using core::String;

// A negative limit counts as 0, so a body of even one byte breaks the stream.
HttpResponseReader::HttpResponseReader(int bodyLimit) : m_bodyLimit(bodyLimit < 0 ? 0 : bodyLimit) {}

bool HttpResponseReader::_opensTunnel() const {
    return m_method == String(u"CONNECT") && m_response.status >= 200 && m_response.status <= 299;
}

HttpResponseReader::Framing HttpResponseReader::_framing() const {
    // 204 and 304 never carry a body, whatever their headers say; waiting for
    // one would hold the exchange until its time-out.
    if (_opensTunnel() || m_response.status == 204 || m_response.status == 304) {
        return Framing::NONE;
    }
    if (m_response.hasHeader(String(u"Content-Length"))) {
        return Framing::LENGTH;
    }
    if (m_response.header(String(u"Transfer-Encoding")).toLower() == String(u"chunked")) {
        return Framing::CHUNKED;
    }
    if (m_response.headers.isEmpty()) {
        return Framing::NONE;
    }
    // Without a length or chunks, a connection that stays open gives no end to wait for, so the
    // response completes with an empty body.
    if (m_response.header(String(u"Connection")).toLower() == String(u"keep-alive")) {
        return Framing::NONE;
    }
    return Framing::UNTIL_CLOSE;
}

bool HttpResponseReader::_fail() {
    m_broken = true;
    return false;
}

void HttpResponseReader::_deliver(const Deliver& deliver) {
    if (deliver) {
        deliver(m_response);
    }
    // Reset only after the callback, which gets the response by reference and may change it; the
    // next response starts with no leftover headers or body.
    m_response = HttpResponse();
    m_state = WAIT_STATUS;
}

bool HttpResponseReader::parse(core::StreamBuffer* buffer, const Deliver& deliver) {
    if (m_broken) {
        return false;
    }
    if (m_state == TUNNEL) {
        return true;
    }
    HttpCapsulator capsulator(buffer);
    for (;;) {
        if (m_state == WAIT_STATUS) {
            if (!capsulator.readStatusLine(&m_response.version, &m_response.status, &m_response.reason)) {
                return capsulator.isMalformed() ? _fail() : true;
            }
            m_state = WAIT_HEADERS;
        }
        if (m_state == WAIT_HEADERS) {
            if (!capsulator.readHeaders(&m_response.headers)) {
                return capsulator.isMalformed() ? _fail() : true;
            }
            m_state = WAIT_BODY;
        }
        if (m_state == WAIT_BODY) {
            switch (_framing()) {
            case Framing::LENGTH: {
                const int length = m_response.header(String(u"Content-Length")).toInt();
                if (length > m_bodyLimit) {
                    return _fail();
                }
                if (!capsulator.readContent(&m_response.body, length)) {
                    return true;
                }
                break;
            }
            case Framing::CHUNKED: {
                Binary chunk;
                for (;;) {
                    if (!capsulator.readChunk(&chunk)) {
                        return capsulator.isMalformed() ? _fail() : true;
                    }
                    if (chunk.length() == 0) {
                        break;
                    }
                    // Chunks gather in the response across calls, so the limit applies to their
                    // sum. Subtracting avoids an overflowing addition: with a limit of 10 and 8
                    // bytes held, a chunk of 3 exceeds the remaining 2 and fails.
                    if (chunk.length() > m_bodyLimit - m_response.body.length()) {
                        return _fail();
                    }
                    m_response.body.append(chunk);
                }
                break;
            }
            case Framing::UNTIL_CLOSE:
                return true;
            case Framing::NONE:
                break;
            }
            m_state = COMPLETE;
        }
        if (m_state == COMPLETE) {
            // Must be read before delivery, which resets the status to -1 and would hide the
            // tunnel.
            const bool tunnel = _opensTunnel();
            _deliver(deliver);
            if (tunnel) {
                m_state = TUNNEL;
                return true;
            }
        }
        if (buffer->isEmpty()) {
            return true;
        }
    }
}

void HttpResponseReader::finish(core::StreamBuffer* buffer, const Deliver& deliver) {
    // A close before the header block is complete delivers nothing.
    if (m_broken || m_state != WAIT_BODY || _framing() == Framing::CHUNKED) {
        return;
    }
    // The buffer has head room above the body limit; a body that ran into it
    // is no complete body.
    if (buffer->length() > m_bodyLimit) {
        m_broken = true;
        return;
    }
    HttpCapsulator capsulator(buffer);
    capsulator.readContent(&m_response.body, -1);
    m_state = COMPLETE;
    _deliver(deliver);
}

} // namespace qk::net
