/*
 * Checks that makePrivateFolder and makePrivateFile leave entries that only their owner can use,
 * with modes 0700 and 0600. Each test works in a Sandbox and reads the result back with modeOf.
 */
#include "core/platform/Permissions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace qk::core::platform {
namespace {

int modeOf(const std::string& path) {
    struct stat info = {};
    // A link is reported as itself because lstat does not follow it. The mask drops the file type,
    // and -1 means there is no such entry.
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

TEST(PermissionsTest, PrivateFolderIsMadeWithItsParentsAndTightened) {
    qk::test::Sandbox sandbox;
    const std::string home = sandbox.file("data/share/ZOLV");
    ASSERT_TRUE(makePrivateFolder(home));
    EXPECT_EQ(modeOf(home), 0700);
    EXPECT_NE(modeOf(sandbox.file("data")), -1);
    ::chmod(home.c_str(), 0755);
    // An existing folder is accepted, and its mode is brought back from 0755 to 0700.
    ASSERT_TRUE(makePrivateFolder(home));
    EXPECT_EQ(modeOf(home), 0700);
    // A file is no folder, and a link is never followed.
    sandbox.write("plain", "x");
    EXPECT_FALSE(makePrivateFolder(sandbox.file("plain")));
    ASSERT_EQ(::symlink(home.c_str(), sandbox.file("link").c_str()), 0);
    EXPECT_FALSE(makePrivateFolder(sandbox.file("link")));
    EXPECT_FALSE(makePrivateFolder(""));
}

TEST(PermissionsTest, PrivateFileIsForItsOwnerOnly) {
    qk::test::Sandbox sandbox;
    const std::string path = sandbox.write("zolv.lock", "", 0666);
    // The file is made private through its open descriptor, not its path.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(makePrivateFile(fd));
    ::close(fd);
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_FALSE(makePrivateFile(-1));
}

} // namespace
} // namespace qk::core::platform
