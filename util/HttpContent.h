#pragma once

#include "core/Binary.h"
#include "core/Dictionary.h"
#include "core/String.h"

namespace qk::util {

// A request body with its content type.
class HttpContent {
public:
    HttpContent() = default;
    HttpContent(const core::String& type, const core::Binary& data);
    HttpContent(const core::String& type, core::Binary&& data);

    // "application/x-www-form-urlencoded; charset=UTF-8" with the fields in key
    // order, percent-encoded UTF-8, joined by "&".
    static HttpContent form(const core::Dictionary<core::String>& fields);

    core::String contentType;
    core::Binary data;
};

} // namespace qk::util
