/*
 * Checks where System finds its folders, and its tick count and current directory. The folder
 * tests first fix the environment variables with ScopedEnv, then call System and compare the path
 * as UTF-8, so the variables must be set before the call under test. The temp folder tests prepare
 * a folder in the sandbox beforehand to show when it is accepted, corrected or refused. A refusal
 * appears as an empty path.
 */
#include "core/System.h"

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ScopedEnv.h"
#include "core/Path.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::System;
using qk::test::ScopedEnv;
using qk::test::toCoreString;
using qk::test::toUtf8;

// The root "/" is the one path that may end in a slash, hence the size check.
bool endsWithSlash(const qk::core::String& path) {
    std::string s = toUtf8(path);
    return s.size() > 1 && s.back() == '/';
}

class SystemTest : public qk::test::SandboxTest {
protected:
    // The path tempDirectory must arrive at when TMPDIR is the sandbox. The effective user id is
    // part of the name, for example zolv-1000, so users sharing one TMPDIR get separate folders.
    std::string privateName() const { return m_sandbox.file("zolv-" + std::to_string(geteuid())); }
};

TEST_F(SystemTest, ApplicationPathIsTheRunningBinary) {
    std::string path = toUtf8(System::applicationPath());
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    // This ties the test to the name of its executable: renaming the core_tests target breaks it.
    EXPECT_EQ(toUtf8(qk::core::Path::name(System::applicationPath())), "core_tests");
    EXPECT_EQ(toUtf8(System::applicationDirectory()), qk::test::binaryDir());
    EXPECT_FALSE(endsWithSlash(System::applicationDirectory()));
}

TEST_F(SystemTest, DataFolderFollowsXdgDataHome) {
    ScopedEnv home("HOME", "/home/someone");
    {
        // The trailing slash must be gone from the result.
        ScopedEnv data("XDG_DATA_HOME", "/srv/data/");
        EXPECT_EQ(toUtf8(System::appDataDirectory()), "/srv/data");
        EXPECT_EQ(toUtf8(System::commonAppDataDirectory()), "/srv/data");
    }
    {
        // Only an absolute value counts, as the XDG rules say.
        ScopedEnv data("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(toUtf8(System::appDataDirectory()), "/home/someone/.local/share");
    }
    {
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(toUtf8(System::appDataDirectory()), "/home/someone/.local/share");
        EXPECT_EQ(toUtf8(System::commonAppDataDirectory()), "/home/someone/.local/share");
        EXPECT_EQ(toUtf8(System::userProfileDirectory()), "/home/someone");
    }
}

TEST_F(SystemTest, HomeFallsBackToThePasswordDatabase) {
    ScopedEnv home("HOME", nullptr);
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    std::string profile = toUtf8(System::userProfileDirectory());
    ASSERT_FALSE(profile.empty());
    EXPECT_EQ(profile[0], '/');
    EXPECT_EQ(toUtf8(System::appDataDirectory()), profile + "/.local/share");
}

TEST_F(SystemTest, RuntimeFolderWins) {
    // The runtime folder is returned as it is, without a private folder below it.
    ScopedEnv runtime("XDG_RUNTIME_DIR", m_sandbox.path().c_str());
    EXPECT_EQ(toUtf8(System::tempDirectory()), m_sandbox.path());
}

TEST_F(SystemTest, PrivateFolderBelowTmpdirIsCreatedForUsOnly) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    // The added slash must not show up doubled in the result, which is compared with the plain
    // joined name.
    ScopedEnv tmp("TMPDIR", (m_sandbox.path() + "/").c_str());
    std::string temp = toUtf8(System::tempDirectory());
    EXPECT_EQ(temp, privateName());
    struct stat info = {};
    ASSERT_EQ(stat(temp.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // st_mode also holds the file type, so the mask leaves only the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_FALSE(endsWithSlash(System::tempDirectory()));
}

TEST_F(SystemTest, LaxModeIsTightened) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmp("TMPDIR", m_sandbox.path().c_str());
    ASSERT_EQ(mkdir(privateName().c_str(), 0777), 0);
    // mkdir applies the umask, which with 022 would leave 0755. chmod does not, so the folder
    // really starts out open to everyone.
    chmod(privateName().c_str(), 0777);
    EXPECT_EQ(toUtf8(System::tempDirectory()), privateName());
    struct stat info = {};
    ASSERT_EQ(stat(privateName().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SystemTest, PlantedLinkIsRefused) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmp("TMPDIR", m_sandbox.path().c_str());
    std::string elsewhere = m_sandbox.file("elsewhere");
    // The link's target is our own folder with mode 0700, so the link itself is the only reason to
    // refuse. A check with stat would follow the link and accept it; the entry itself must be
    // examined.
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), privateName().c_str()), 0);
    EXPECT_EQ(toUtf8(System::tempDirectory()), "");
}

TEST_F(SystemTest, FolderOfAnotherUserIsRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a folder to another user";
    }
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmp("TMPDIR", m_sandbox.path().c_str());
    ASSERT_EQ(mkdir(privateName().c_str(), 0700), 0);
    // The mode stays 0700, so only the foreign owner can cause the refusal.
    ASSERT_EQ(chown(privateName().c_str(), 54321, 54321), 0);
    EXPECT_EQ(toUtf8(System::tempDirectory()), "");
}

TEST_F(SystemTest, TickCountNeverGoesBack) {
    long long first = System::tickCount();
    long long second = System::tickCount();
    EXPECT_GT(first, 0);
    // Equal values are allowed, as both calls may fall into the same tick.
    EXPECT_GE(second, first);
}

TEST_F(SystemTest, FixedSystemFolders) {
    EXPECT_EQ(toUtf8(System::systemDirectory()), "/usr/bin");
    EXPECT_EQ(toUtf8(System::systemDrive()), "/");
}

TEST_F(SystemTest, CurrentDirectoryCanBeChanged) {
    qk::test::Sandbox sandbox;
    // The current directory belongs to the whole process, so it is saved here and put back at the
    // end; otherwise later tests would start inside this sandbox.
    qk::core::String before = System::currentDirectory();
    ASSERT_TRUE(System::setCurrentDirectory(toCoreString(sandbox.path() + "/")));
    EXPECT_EQ(toUtf8(System::currentDirectory()), sandbox.path());
    EXPECT_FALSE(System::setCurrentDirectory(toCoreString(sandbox.file("missing"))));
    EXPECT_TRUE(System::setCurrentDirectory(before));
}

} // namespace
