/*
 * Checks how Java homes are gathered from a PATH text, a JAVA_HOME text and a folder of installed
 * runtimes, using folders and links laid out in the sandbox. All three sources are passed as
 * arguments, so the result does not depend on the machine's own environment. The helpers plant
 * homes and turn the resulting list into text with one home per line, which lets a single
 * comparison cover content, order and duplicates. Link resolution is tested by itself at the end.
 */
#include "webtask/service/SystemJavaHomes.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/CorePrinters.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

using qk::core::Array;
using qk::core::String;
using qk::test::toCoreString;
using webtask::SystemJavaHomes;

namespace fs = std::filesystem;

namespace {

class SystemJavaHomesTest : public qk::test::SandboxTest {
protected:
    // A home whose bin/java is an executable file.
    std::string home(const std::string& relative) {
        m_sandbox.write(relative + "/bin/java", "#!/bin/sh\n", 0755);
        return m_sandbox.file(relative);
    }

    static std::string joined(const Array<String>& homes) {
        std::string out;
        for (const String& home : homes) {
            out += qk::test::toUtf8(home) + "\n";
        }
        return out;
    }
};

} // namespace

TEST_F(SystemJavaHomesTest, PathThenJavaHomeThenTheJvmFolderEachOnce) {
    const std::string onPath = home("opt/jdk8");
    const std::string javaHome = home("opt/jre7");
    const std::string jvm = m_sandbox.file("jvm");
    const std::string b = home("jvm/java-8-openjdk");
    const std::string a = home("jvm/java-11-openjdk");
    // Two folders that must not be listed: one has a bin without java, the other a java without
    // execute permission.
    fs::create_directories(jvm + "/no-runtime/bin");
    m_sandbox.write("jvm/not-executable/bin/java", "x", 0644);
    // The PATH's java is a link, as the system's alternatives make it.
    fs::create_directories(m_sandbox.file("bin"));
    fs::create_symlink(onPath + "/bin/java", m_sandbox.file("bin/java"));
    // The same homes again, reached another way.
    fs::create_directory_symlink(b, jvm + "/default-java");
    fs::create_directory_symlink(onPath, jvm + "/zz-link-to-path-home");

    // A relative entry, a missing folder and an empty entry come first and yield nothing. The link
    // in bin then leads to opt/jdk8, and opt/jre7/bin is the same home as JAVA_HOME, so it appears
    // once.
    const std::string path = "relative/bin:" + m_sandbox.file("empty") + "::" + m_sandbox.file("bin") + ":" +
                             m_sandbox.file("opt/jre7/bin");
    // The first home is the link's real target, hence the canonical path. Within the jvm folder
    // the order goes by name, so java-11 precedes java-8 although it was created later, and the
    // two extra links add nothing.
    EXPECT_EQ(joined(SystemJavaHomes::list(toCoreString(path), toCoreString(javaHome), toCoreString(jvm))),
              fs::canonical(onPath).string() + "\n" + javaHome + "\n" + a + "\n" + b + "\n");
}

TEST_F(SystemJavaHomesTest, NothingSetGivesNothing) {
    EXPECT_TRUE(SystemJavaHomes::list(u"", u"", toCoreString(m_sandbox.file("missing"))).isEmpty());
    // A JAVA_HOME is listed as it is: the version probe tells whether it works.
    const Array<String> homes = SystemJavaHomes::list(u"", toCoreString(m_sandbox.file("nothing")), u"");
    ASSERT_EQ(homes.count(), 1);
    EXPECT_EQ(homes[0], toCoreString(m_sandbox.file("nothing")));
}

TEST_F(SystemJavaHomesTest, RealPathResolvesLinks) {
    const std::string target = home("real");
    fs::create_directory_symlink(target, m_sandbox.file("link"));
    EXPECT_EQ(SystemJavaHomes::realPath(toCoreString(m_sandbox.file("link/bin/java"))),
              toCoreString(fs::canonical(target).string() + "/bin/java"));
    // A path that does not exist gives an empty string and not the path itself, so a caller can
    // tell the two results apart.
    EXPECT_EQ(SystemJavaHomes::realPath(toCoreString(m_sandbox.file("missing"))), String());
    EXPECT_EQ(SystemJavaHomes::realPath(u""), String());
}
