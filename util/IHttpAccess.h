#pragma once

namespace qk::net {
class HttpRequest;
class HttpResponse;
} // namespace qk::net

namespace qk::util {

// How the web client sends a request: one blocking exchange. Plain HTTP is
// the only transport; this is where one with TLS would plug in.
class IHttpAccess {
public:
    // Sends the request and waits up to timeoutMs for the whole response,
    // which is written into response only on success. https asks for a secure
    // transport; an access that has none refuses it.
    virtual bool request(const net::HttpRequest& request, net::HttpResponse* response, bool https,
                         int timeoutMs) = 0;
    virtual ~IHttpAccess() = default;
};

} // namespace qk::util
