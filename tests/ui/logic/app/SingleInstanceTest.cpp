#include "ui/logic/app/SingleInstance.h"

#include <cstdlib>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/File.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/ui/logic/support/FileMode.h"
#include "tests/webtask/support/SandboxPaths.h"

namespace {

using qk::test::modeOf;
using qk::test::toCoreString;
using qk::test::toUtf8;

// The descriptor of this process that has the path open, -1 when none.
int descriptorOf(const std::string& path) {
    DIR* dir = ::opendir("/proc/self/fd");
    int found = -1;
    for (dirent* entry = ::readdir(dir); entry != nullptr && dir != nullptr; entry = ::readdir(dir)) {
        char target[4096] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (::readlink(link.c_str(), target, sizeof target - 1) > 0 && path == target) {
            found = std::atoi(entry->d_name);
        }
    }
    if (dir != nullptr) {
        ::closedir(dir);
    }
    return found;
}

class SingleInstanceTest : public qk::test::SandboxTest {
protected:
    webtask::Paths m_paths =
        qk::test::sandboxPaths(toCoreString(m_sandbox.path()), qk::core::String(u"127.0.0.1:9"));
};

// The holder makes the home private, keeps the lock close-on-exec and 0600,
// shuts out a second holder and deletes the file when it lets go; a
// non-holder never deletes it.
TEST_F(SingleInstanceTest, OneHolderAtATime) {
    {
        SingleInstance first(m_paths);
        ASSERT_TRUE(first.acquire());
        EXPECT_TRUE(first.isHeld());
        EXPECT_EQ(modeOf(m_paths.USER_DIR), 0700);
        EXPECT_EQ(modeOf(m_paths.LOCK_FILE), 0600);
        const int fd = descriptorOf(toUtf8(m_paths.LOCK_FILE));
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
        {
            SingleInstance second(m_paths);
            EXPECT_FALSE(second.acquire());
            EXPECT_FALSE(second.isHeld());
        }
        EXPECT_TRUE(qk::core::File::exists(m_paths.LOCK_FILE));
    }
    EXPECT_FALSE(qk::core::File::exists(m_paths.LOCK_FILE));

    // A lock file left behind by an instance that ended abnormally holds no
    // lock: the next start takes it.
    m_sandbox.writeAt(toUtf8(m_paths.LOCK_FILE), "");
    SingleInstance next(m_paths);
    EXPECT_TRUE(next.acquire());
}

TEST_F(SingleInstanceTest, SecondInstanceWritesTheSignal) {
    SingleInstance first(m_paths);
    ASSERT_TRUE(first.acquire());
    SingleInstance second(m_paths);
    ASSERT_FALSE(second.acquire());
    second.signalRunningInstance();
    EXPECT_EQ(qk::test::Sandbox::read(toUtf8(m_paths.APP_ACTIVED_FILE)), "ACTIVED");
    EXPECT_TRUE(SingleInstance::isSignalled(m_paths));
}

// The signal is the seven bytes, whatever the file held before; clearing
// takes even a read-only file away, twice is harmless, and a folder of that
// name is no signal.
TEST_F(SingleInstanceTest, TheSignalIsTheSevenBytesFile) {
    ASSERT_TRUE(qk::test::makeSandboxFolders(m_paths));
    const std::string file = toUtf8(m_paths.APP_ACTIVED_FILE);
    EXPECT_FALSE(SingleInstance::isSignalled(m_paths));
    SingleInstance second(m_paths);
    second.signalRunningInstance();
    EXPECT_TRUE(SingleInstance::isSignalled(m_paths));
    EXPECT_EQ(qk::test::Sandbox::read(file), "ACTIVED");
    m_sandbox.writeAt(file, "something longer than seven");
    second.signalRunningInstance();
    EXPECT_EQ(qk::test::Sandbox::read(file), "ACTIVED");

    ASSERT_EQ(::chmod(file.c_str(), 0400), 0);
    SingleInstance::clearSignal(m_paths);
    EXPECT_FALSE(SingleInstance::isSignalled(m_paths));
    SingleInstance::clearSignal(m_paths);
    EXPECT_FALSE(SingleInstance::isSignalled(m_paths));

    ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
    EXPECT_FALSE(SingleInstance::isSignalled(m_paths));
}

} // namespace
