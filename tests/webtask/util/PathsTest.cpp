/*
 * Pins the text of the paths derived from four base folders and an API host. One table covers the
 * plain layout, and the other cases cover what changes the bases first: a program folder whose
 * last name is dropped, empty or root folders, and trailing separators on the temporary folder.
 * Expected values are written out in full, so a changed file name or a changed base fails here.
 */
#include "webtask/util/Paths.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

namespace {

using qk::core::String;
using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::Paths;

// The program, data, common and temporary folders get different prefixes, so an expected value
// shows which of them a path was built from.
Paths pathsOf(const std::string& program, const std::string& temp = "/tmp/q") {
    return Paths(Paths::Roots{toCoreString(program), toCoreString("/home/u/.local/share"),
                              toCoreString("/common"), toCoreString(temp)},
                 toCoreString("api.test:8080"));
}

TEST(PathsTest, EveryNamedPathFromTheFourFolders) {
    const Paths p = pathsOf("/opt/Games/Tool");
    // Tool is neither .zolv nor bin, so ROOT_DIR equals APP_DIR here and this table cannot tell
    // which of the two a path hangs from; the case with a moved root does that.
    const std::vector<std::pair<String, std::string>> cases = {
        {p.APP_DIR, "/opt/Games/Tool"},
        {p.TEMP_DIR, "/tmp/q"},
        {p.JAVA_DIR, "/common/Oracle/Java-PE"},
        {p.ROOT_DIR, "/opt/Games/Tool"},
        {p.USER_DIR, "/home/u/.local/share/ZOLV"},
        {p.MODSLIB_DIR, "/home/u/.local/share/ZOLV/modslib"},
        {p.SERVERS_DIR, "/home/u/.local/share/ZOLV/servers"},
        {p.SERVER_DIR, "/opt/Games/Tool/server"},
        {p.PLAYERS_DIR, "/opt/Games/Tool/players"},
        {p.SCHEDULES_DIR, "/opt/Games/Tool/schedules"},
        {p.DEFAULT_DIR, "/opt/Games/Tool/default"},
        {p.CONFIG_FILE, "/opt/Games/Tool/config.cfg"},
        {p.PROPERTIES_FILE, "/opt/Games/Tool/properties.cfg"},
        {p.USER_PROPERTIES_FILE, "/home/u/.local/share/ZOLV/properties.cfg"},
        {p.APP_ACTIVED_FILE, "/home/u/.local/share/ZOLV/app_actived.tmp"},
        {p.BANNED_IPS_FILE, "/opt/Games/Tool/banned-ips.txt"},
        {p.BANNED_PLAYERS_FILE, "/opt/Games/Tool/banned-players.txt"},
        {p.API_URL, "http://api.test:8080/user_api/"},
        {p.JAVA_VERSIONS, "1.8;1.7"},
        {p.LOCK_FILE, "/home/u/.local/share/ZOLV/zolv.lock"},
        {p.UPGRADER_PACKAGE, "/opt/Games/Tool/Upgrader.ex_"},
        {p.UPGRADER_EXE, "/opt/Games/Tool/Upgrader"},
        {p.DOWNLOAD_LIST_FILE, "/tmp/q/download_list.json"},
        {p.PASSWORD_KEY_FILE, "/home/u/.local/share/ZOLV/password.key"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(toUtf8(value), expected);
    }
}

// Only the last folder name counts, compared whole and without regard to case, and the dot in
// .zolv is required. A match drops that name: /opt/Games/BIN gives /opt/Games, while bin2, zolv
// and /opt/.zolv/x stay as they are.
TEST(PathsTest, ProgramFolderNamedZolvOrBinMovesTheServerFoldersUp) {
    struct Case {
        std::string program;
        std::string root;
    };
    // Without a parent the root is empty, as for bin, but directly below the file system root it
    // stays a slash, as for /.zolv.
    const std::vector<Case> cases = {
        {"/opt/Games/.zolv", "/opt/Games"},
        {"/opt/Games/.ZOLV", "/opt/Games"},
        {"/opt/Games/BIN", "/opt/Games"},
        {"/opt/Games/bin", "/opt/Games"},
        {"/opt/Games/Tool", "/opt/Games/Tool"},
        {"/opt/Games/zolv", "/opt/Games/zolv"},
        {"/opt/Games/bin2", "/opt/Games/bin2"},
        {"/opt/.zolv/x", "/opt/.zolv/x"},
        {".zolv", ""},
        {"bin", ""},
        {"Tool", "Tool"},
        {"/.zolv", "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUtf8(Paths::rootOf(toCoreString(c.program))), c.root) << c.program;
    }

    // These three folders hang from the root, one level above the program folder.
    const Paths moved = pathsOf("/opt/Games/.zolv");
    EXPECT_EQ(toUtf8(moved.SERVER_DIR), "/opt/Games/server");
    EXPECT_EQ(toUtf8(moved.PLAYERS_DIR), "/opt/Games/players");
    EXPECT_EQ(toUtf8(moved.SCHEDULES_DIR), "/opt/Games/schedules");
    // Settings, ban lists and defaults stay beside the executable.
    EXPECT_EQ(toUtf8(moved.CONFIG_FILE), "/opt/Games/.zolv/config.cfg");
    EXPECT_EQ(toUtf8(moved.BANNED_IPS_FILE), "/opt/Games/.zolv/banned-ips.txt");
    EXPECT_EQ(toUtf8(moved.DEFAULT_DIR), "/opt/Games/.zolv/default");
}

TEST(PathsTest, EmptyOrRootBasesNeverDoubleTheSeparator) {
    // The root is empty here, so the server folder becomes absolute, while the configuration file
    // keeps the relative program folder in front.
    const Paths noParent = pathsOf(".zolv");
    EXPECT_EQ(toUtf8(noParent.SERVER_DIR), "/server");
    EXPECT_EQ(toUtf8(noParent.CONFIG_FILE), ".zolv/config.cfg");

    // The root is a single slash here; plain joining would give //server.
    const Paths atRoot = pathsOf("/.zolv");
    EXPECT_EQ(toUtf8(atRoot.SERVER_DIR), "/server");

    // Empty bases are accepted: each path checked here is then just its fixed suffix, and the
    // empty host leaves three slashes in a row in the address.
    const Paths nothing(Paths::Roots{}, String());
    EXPECT_EQ(toUtf8(nothing.JAVA_DIR), "/Oracle/Java-PE");
    EXPECT_EQ(toUtf8(nothing.USER_DIR), "/ZOLV");
    EXPECT_EQ(toUtf8(nothing.CONFIG_FILE), "/config.cfg");
    EXPECT_EQ(toUtf8(nothing.DOWNLOAD_LIST_FILE), "/download_list.json");
    EXPECT_EQ(toUtf8(nothing.API_URL), "http:///user_api/");
}

TEST(PathsTest, TemporaryFolderLosesItsTrailingSeparators) {
    // Backslashes count as separators too: the last form ends up as /tmp/q, the same as those with
    // two, one or no trailing slashes.
    for (const std::string temp : {"/tmp/q/", "/tmp/q//", "/tmp/q", "/tmp\\q\\"}) {
        const Paths p = pathsOf("/opt/x", temp);
        EXPECT_EQ(toUtf8(p.DOWNLOAD_LIST_FILE), "/tmp/q/download_list.json") << temp;
        EXPECT_EQ(toUtf8(p.TEMP_DIR), "/tmp/q") << temp;
    }
}

TEST(PathsTest, CopiesAreIndependentValues) {
    const Paths first = pathsOf("/a/bin");
    // The source has a moved root, /a/bin to /a, so the copy must carry the derived folders as
    // well.
    const Paths copy = first;
    EXPECT_EQ(copy.ROOT_DIR, first.ROOT_DIR);
    EXPECT_EQ(toUtf8(copy.SERVER_DIR), "/a/server");
}

} // namespace
