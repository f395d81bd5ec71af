/*
 * Gives each service host from an environment variable or, failing that, from a build-time macro.
 */
#include "webtask/util/HostSettings.h"

#include <string>

#include "core/Path.h"
#include "core/platform/Environment.h"

namespace webtask {

using qk::core::String;

String HostSettings::apiHost() {
    // The empty u"" literal joins with the macro's string literal and makes the whole a char16_t
    // string, so the macro must expand to a literal.
    return hostOf(API_HOST_VARIABLE, u"" ZOLV_BUILD_API_HOST);
}

String HostSettings::siteHost() {
    return hostOf(SITE_HOST_VARIABLE, u"" ZOLV_BUILD_SITE_HOST);
}

String HostSettings::resourceSiteHost() {
    return hostOf(RESOURCE_HOST_VARIABLE, u"" ZOLV_BUILD_RESOURCE_HOST);
}

String HostSettings::hostOf(const char* variable, const char16_t* builtIn) {
    const std::string value = qk::core::platform::environmentVariable(variable);
    return value.empty() ? String(builtIn) : qk::core::Path::fromNative(value);
}

} // namespace webtask
