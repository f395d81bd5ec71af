/*
 * Checks that each host setting can be overridden by its environment variable and otherwise falls
 * back to a built-in value. The readers are called again after each change of the variable, so the
 * tests also rely on the value not being cached.
 */
#include "webtask/util/HostSettings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/ScopedEnv.h"
#include "tests/support/TestText.h"

namespace {

using qk::test::ScopedEnv;
using qk::test::toUtf8;
using webtask::HostSettings;

TEST(HostSettingsTest, EnvironmentOverridesTheBuiltInHost) {
    struct Case {
        const char* variable;
        qk::core::String (*read)();
    };
    const std::vector<Case> cases = {
        {HostSettings::API_HOST_VARIABLE, &HostSettings::apiHost},
        {HostSettings::SITE_HOST_VARIABLE, &HostSettings::siteHost},
        {HostSettings::RESOURCE_HOST_VARIABLE, &HostSettings::resourceSiteHost},
    };
    for (const Case& c : cases) {
        std::string builtIn;
        {
            // The built-in host is read with the variable unset and kept for comparison, so the
            // test does not repeat the host names.
            ScopedEnv unset(c.variable, nullptr);
            builtIn = toUtf8(c.read());
        }
        EXPECT_FALSE(builtIn.empty()) << c.variable;
        {
            // An empty variable counts as unset and must not produce an empty host.
            ScopedEnv empty(c.variable, "");
            EXPECT_EQ(toUtf8(c.read()), builtIn) << c.variable;
        }
        ScopedEnv set(c.variable, "127.0.0.1:8123");
        EXPECT_EQ(toUtf8(c.read()), "127.0.0.1:8123") << c.variable;
    }
}

TEST(HostSettingsTest, HostsAreReadAsUtf8) {
    ScopedEnv set(HostSettings::API_HOST_VARIABLE, "例子.test");
    EXPECT_EQ(toUtf8(HostSettings::apiHost()), "例子.test");
}

} // namespace
