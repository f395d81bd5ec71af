#include "ui/logic/console/ServerLogFiles.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/File.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

namespace {

using qk::test::toCoreString;

TEST(ServerLogFilesTest, WhichFilesAreLogs) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"logs/latest.log", true},
        {"crash.mdmp", true},
        {"CRASH.MDMP", true},
        {"logs/2020-01-01-1.log.gz", true},
        {"logs/2020-01-01-1.LOG.GZ", true},
        {"server.log", true},
        {"server.properties", false},
        {"world/level.dat", false},
        {"other.gz", false},
        {"log", true},
        {"mdmp", true},
        {"logs/catalog", false},
    };
    for (const auto& [path, log] : cases) {
        EXPECT_EQ(ServerLogFiles::isLogFile(toCoreString(path)), log) << path;
    }
}

TEST(ServerLogFilesTest, RemovesLogsBelowTheServerFolderOnly) {
    qk::test::Sandbox sandbox;
    for (const char* name : {"server/logs/latest.log", "server/crash.mdmp", "server/logs/2020-01-01-1.log.gz",
                             "server/server.properties", "server/world/level.dat", "beside.log"}) {
        sandbox.write(name, "x");
    }
    EXPECT_EQ(ServerLogFiles::removeAll(toCoreString(sandbox.file("server"))), 3);
    const auto exists = [&](const char* name) {
        return qk::core::File::exists(toCoreString(sandbox.file(name)));
    };
    EXPECT_FALSE(exists("server/logs/latest.log"));
    EXPECT_FALSE(exists("server/crash.mdmp"));
    EXPECT_FALSE(exists("server/logs/2020-01-01-1.log.gz"));
    EXPECT_TRUE(exists("server/server.properties"));
    EXPECT_TRUE(exists("server/world/level.dat"));
    EXPECT_TRUE(exists("beside.log"));
    EXPECT_EQ(ServerLogFiles::removeAll(toCoreString(sandbox.file("missing"))), 0);
}

} // namespace
