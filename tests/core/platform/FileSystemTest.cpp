#include "core/platform/FileSystem.h"

#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/platform/Environment.h"
#include "tests/support/TestSupport.h"

namespace qk::core::platform {
namespace {

class FileSystemTest : public qk::test::SandboxTest {
protected:
    void link(const std::string& text, const std::string& name) const {
        ASSERT_EQ(::symlink(text.c_str(), m_sandbox.file(name).c_str()), 0) << name;
    }
};

TEST_F(FileSystemTest, LinkTargetIsTheLinkTextAsItStands) {
    m_sandbox.write("java", "");
    // Lengths around the first read's room: a text that fills it is read
    // again, never cut short.
    for (const std::size_t length : {1U, 255U, 256U, 257U, 511U, 512U, 513U, 4000U}) {
        const std::string text = std::string(length - 1, 'a') + "b";
        const std::string name = "link" + std::to_string(length);
        link(text, name);
        EXPECT_EQ(linkTarget(m_sandbox.file(name)), text) << length;
    }
    // A relative target is not resolved, and a dangling one still reads.
    link("../bin/java", "relative");
    EXPECT_EQ(linkTarget(m_sandbox.file("relative")), "../bin/java");
    EXPECT_EQ(linkTarget(m_sandbox.file("java")), "");
    EXPECT_EQ(linkTarget(m_sandbox.file("missing")), "");
    EXPECT_EQ(linkTarget(m_sandbox.path()), "");
    EXPECT_EQ(linkTarget(""), "");
    // The kernel's own links read the same way.
    EXPECT_EQ(linkTarget("/proc/self/exe"), executablePath());
    EXPECT_FALSE(executablePath().empty());
}

TEST_F(FileSystemTest, RealPathResolvesLinksAndDots) {
    const std::string base = realPath(m_sandbox.path());
    ASSERT_FALSE(base.empty());
    ASSERT_EQ(base[0], '/');
    m_sandbox.write("jdk/bin/java", "");
    link("jdk", "current");
    link("current/bin/java", "java");
    link("nowhere", "dangling");
    EXPECT_EQ(realPath(m_sandbox.file("java")), base + "/jdk/bin/java");
    EXPECT_EQ(realPath(m_sandbox.file("current/bin/../bin/./java")), base + "/jdk/bin/java");
    EXPECT_EQ(realPath(m_sandbox.file("current/")), base + "/jdk");
    EXPECT_EQ(realPath(m_sandbox.file("dangling")), "");
    EXPECT_EQ(realPath(m_sandbox.file("missing/..")), "");
    EXPECT_EQ(realPath(""), "");
}

TEST_F(FileSystemTest, ExecutableFollowsLinksAndTheModeBits) {
    m_sandbox.write("run", "", 0755);
    m_sandbox.write("owner-only", "", 0700);
    m_sandbox.write("data", "", 0644);
    link("run", "to-run");
    link("data", "to-data");
    EXPECT_TRUE(isExecutable(m_sandbox.file("run")));
    EXPECT_TRUE(isExecutable(m_sandbox.file("owner-only")));
    EXPECT_TRUE(isExecutable(m_sandbox.file("to-run")));
    // Not even root may run a file without any execute bit.
    EXPECT_FALSE(isExecutable(m_sandbox.file("data")));
    EXPECT_FALSE(isExecutable(m_sandbox.file("to-data")));
    EXPECT_FALSE(isExecutable(m_sandbox.file("missing")));
    // A folder one may enter passes too: the kind of entry is the caller's
    // question.
    EXPECT_TRUE(isExecutable(m_sandbox.path()));
}

} // namespace
} // namespace qk::core::platform
