#pragma once

#include "core/Binary.h"
#include "core/Dictionary.h"
#include "core/String.h"

namespace qk::net {

// One HTTP request as the client writes it. Nothing is added on the way: the
// caller supplies Host, Content-Length and every other header itself.
class HttpRequest {
public:
    HttpRequest() = default;
    HttpRequest(const HttpRequest&) = default;
    HttpRequest(HttpRequest&&) noexcept = default;
    HttpRequest& operator=(const HttpRequest&) = default;
    HttpRequest& operator=(HttpRequest&&) noexcept = default;
    ~HttpRequest() = default;

    core::String method;  // "GET", "POST", ...
    core::String path;    // the request target, written unchanged
    core::String version; // "HTTP/1.1"
    // Header name to value; a value holding CR LF is written as one line per
    // piece under the same name, an empty value as no line at all.
    core::Dictionary<core::String> headers;
    core::Binary body;
};

} // namespace qk::net
