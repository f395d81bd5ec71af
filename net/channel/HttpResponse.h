#pragma once

#include "core/Binary.h"
#include "core/Dictionary.h"
#include "core/String.h"

namespace qk::net {

// One HTTP response as the client channel parsed it.
class HttpResponse {
public:
    HttpResponse() = default;
    HttpResponse(const HttpResponse&) = default;
    HttpResponse(HttpResponse&&) noexcept = default;
    HttpResponse& operator=(const HttpResponse&) = default;
    HttpResponse& operator=(HttpResponse&&) noexcept = default;
    ~HttpResponse() = default;

    // The value of a header, its name matched without regard to ASCII case;
    // values under names that differ only in case are joined by CR LF in key
    // order. Empty when absent.
    core::String header(const core::String& name) const;
    // Whether a header of that name (any case) is present.
    bool hasHeader(const core::String& name) const;

    core::String version;
    int status = -1; // -1 until a status line was read
    core::String reason;
    // Names as received; a repeated name holds its values joined by CR LF,
    // earlier value first.
    core::Dictionary<core::String> headers;
    core::Binary body;
};

} // namespace qk::net
