#pragma once

#include "core/String.h"

namespace webtask {

// The hosts of the outside services that are no part of the server-provided
// configuration: the account web API, the service's web site and the resource
// web site (plug-in and mod pages). Each is a build-time setting that an
// environment variable of the same name overrides when it is set and not
// empty. Read on every call, so a test may set the variable first; any
// thread may call while nothing changes the environment.
class HostSettings {
public:
    static constexpr char API_HOST_VARIABLE[] = "ZOLV_API_HOST";
    static constexpr char SITE_HOST_VARIABLE[] = "ZOLV_SITE_HOST";
    static constexpr char RESOURCE_HOST_VARIABLE[] = "ZOLV_RESOURCE_HOST";

    // Host or host:port of the account web API.
    static qk::core::String apiHost();
    static qk::core::String siteHost();
    static qk::core::String resourceSiteHost();

    // The value of the variable, or builtIn when it is unset or empty.
    static qk::core::String hostOf(const char* variable, const char16_t* builtIn);
};

} // namespace webtask
