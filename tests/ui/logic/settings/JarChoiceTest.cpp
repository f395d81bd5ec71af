/*
 * Table tests of two path rules for the jar setting: where a chooser starts, and what text is
 * stored for the jar picked. Both get the fixed server folder /games/server as their second
 * argument, and the tests create none of the paths.
 */
#include "ui/logic/settings/JarChoice.h"

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

namespace {

using qk::test::toCoreString;
using qk::test::toUtf8;

// A bare name such as forge.jar carries no folder, so it falls back to the server folder just as
// an empty setting does. Backslashes count as separators and come back as slashes.
TEST(JarChoiceTest, TheChooserOpensInTheConfiguredJarsFolderElseInTheServerFolder) {
    const struct {
        const char* setting;
        const char* start;
    } cases[] = {
        {"", "/games/server"},
        {"forge.jar", "/games/server"},
        {"/opt/mc/forge.jar", "/opt/mc"},
        {"/games/server/forge.jar", "/games/server"},
        {"\\opt\\mc\\x.jar", "/opt/mc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toUtf8(JarChoice::startFolder(toCoreString(c.setting), toCoreString("/games/server"))),
                  c.start)
            << c.setting;
    }
}

// /games/servers/forge.jar begins with the text /games/server yet lies in another folder, so a
// plain prefix comparison would wrongly shorten it.
TEST(JarChoiceTest, AJarDirectlyInTheServerFolderIsKeptAsItsBareName) {
    const struct {
        const char* chosen;
        const char* setting;
    } cases[] = {
        {"/games/server/forge.jar", "forge.jar"},
        {"/games/server/mods/x.jar", "/games/server/mods/x.jar"},
        {"/games/servers/forge.jar", "/games/servers/forge.jar"},
        {"/games/forge.jar", "/games/forge.jar"},
        // Another folder on a case-sensitive file system.
        {"/games/Server/forge.jar", "/games/Server/forge.jar"},
        {"/games/server/中文 核心.jar", "中文 核心.jar"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toUtf8(JarChoice::settingFor(toCoreString(c.chosen), toCoreString("/games/server"))),
                  c.setting)
            << c.chosen;
    }
}

} // namespace
