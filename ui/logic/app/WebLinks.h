#pragma once

#include "core/String.h"
#include "net/URL.h"

// Pages of the service's web site and the tracking keys that every page the
// program opens carries.
class WebLinks {
public:
    // "http://" + the site host + pathAndQuery ("/" for the root page).
    static qk::net::URL sitePage(const char16_t* pathAndQuery);
    // The site's root page as text, for the messages that link to it.
    static qk::core::String siteRoot();
    // The url with "ref" = "client_v" + the program version and
    // "client_sign" = sign set in its query (replacing earlier values), the
    // query rebuilt in key order with every key and value percent-encoded.
    static qk::core::String withTracking(const qk::net::URL& url, const qk::core::String& sign);
};
