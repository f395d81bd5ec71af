/*
 * Unpacks archives written by the tests into sandbox folders with the external unzip tool, and
 * checks both the reported result and what is on disk afterwards. The cases cover sound archives,
 * damaged ones, entries that point outside the target folder, and a missing archive or tool. The
 * tool is found through PATH, so the outcome depends on how it treats each archive. The last test
 * starts nothing and looks only at the arguments the tool would be given.
 */
#include "webtask/service/Unzip.h"

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/lang/Process.h"
#include "tests/core/ScopedEnv.h"
#include "tests/support/CorePrinters.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/ChildProcesses.h"
#include "tests/webtask/support/FakeJava.h"
#include "tests/webtask/support/ZipWriter.h"
#include "webtask/service/ExecCapture.h"

using qk::core::String;
using qk::test::toCoreString;
using qk::test::ZipWriter;
using webtask::unzip;

namespace fs = std::filesystem;

namespace {

class UnzipTest : public qk::test::SandboxTest {
protected:
    bool unpack(const std::string& zip, const std::string& dir) {
        return unzip(toCoreString(zip), toCoreString(dir));
    }
    bool exists(const std::string& relative) const { return fs::exists(m_sandbox.file(relative)); }
};

} // namespace

TEST_F(UnzipTest, ARuntimeArchiveUnpacksWithItsProgramRunnable) {
    ZipWriter zip;
    zip.folder("bin");
    zip.file("bin/java", qk::test::Sandbox::read(qk::test::fakeJavaProgram()), 0755);
    zip.file("bin/fake_java.cfg", "banner=openjdk version \"1.8.0_402\"\n");
    zip.file("lib/rt.jar", "classes");
    ASSERT_TRUE(zip.save(m_sandbox.file("jre1.8_x64.zip")));
    const std::string home = m_sandbox.file("java/jre1.8/x64");
    fs::create_directories(home);

    ASSERT_TRUE(unpack(m_sandbox.file("jre1.8_x64.zip"), home));
    EXPECT_EQ(qk::test::Sandbox::read(home + "/lib/rt.jar"), "classes");
    // Starting the unpacked program proves that its execute bits survived. The path is quoted so
    // that a blank in the sandbox's path would not split it.
    const String output =
        webtask::execCapture(String(u"\"") + toCoreString(home + "/bin/java") + u"\" -version");
    // Position 0 is required, so the banner must be the very first thing in the captured output.
    EXPECT_EQ(qk::test::toUtf8(output).find("openjdk version \"1.8.0_402\""), 0u);
}

TEST_F(UnzipTest, AServerPackageOverwritesItsFilesAndKeepsTheRest) {
    ZipWriter zip;
    zip.file("forge-1.7.10.jar", "jar v2");
    zip.folder("config");
    zip.file("config/forge.cfg", "b=2");
    zip.file("server.properties", "server-port=25565\n");
    // Brackets are wildcard signs to the unzip tool, and the name also has a blank and Chinese
    // characters. The archive must still be found under its literal name.
    ASSERT_TRUE(zip.save(m_sandbox.file("[Forge]1.7.10 服务端.zip")));
    // The old jar has the same name as an entry and must be replaced without the tool asking. The
    // world is not in the archive and must survive.
    m_sandbox.write("server/forge-1.7.10.jar", "jar v1");
    m_sandbox.write("server/world/level.dat", "world");

    ASSERT_TRUE(unpack(m_sandbox.file("[Forge]1.7.10 服务端.zip"), m_sandbox.file("server")));
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("server/forge-1.7.10.jar")), "jar v2");
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("server/config/forge.cfg")), "b=2");
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("server/world/level.dat")), "world");
}

TEST_F(UnzipTest, ACorruptOrCutArchiveFails) {
    ZipWriter zip;
    zip.file("server.jar", std::string(5000, 'j'));
    zip.file("eula.txt", "eula=true");
    const std::string whole = zip.bytes();
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string badCrc = whole;
    // The first entry's data begins after its 30-byte header and its name.
    badCrc[30 + 10 + 100] ^= 0x55;
    // The end record of a zip archive takes at least 22 bytes, so dropping the last 10 leaves it
    // incomplete. The web page stands for a server's error answer saved under the archive's name.
    const Case cases[] = {
        {"cut in half", whole.substr(0, whole.size() / 2)},
        {"cut before its end record", whole.substr(0, whole.size() - 10)},
        {"bad checksum", badCrc},
        {"not an archive", "<html>404 Not Found</html>"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        m_sandbox.write("bad.zip", c.bytes);
        // The folder is emptied for each case, so that files left by an earlier broken archive
        // cannot affect the next one.
        fs::remove_all(m_sandbox.file("out"));
        fs::create_directories(m_sandbox.file("out"));
        EXPECT_FALSE(unpack(m_sandbox.file("bad.zip"), m_sandbox.file("out"))) << c.name;
    }
}

TEST_F(UnzipTest, EntriesThatClimbOutOrAreAbsoluteStayInsideTheFolder) {
    ZipWriter zip;
    zip.file("../escaped.txt", "up");
    zip.file("a/../../../escaped2.txt", "up more");
    zip.file(m_sandbox.file("absolute.txt"), "absolute");
    zip.file("ok.txt", "ok");
    ASSERT_TRUE(zip.save(m_sandbox.file("evil.zip")));
    // The target lies two levels deep so that both climbs would still end inside the sandbox,
    // where they can be seen. From deep/out, the first entry would reach deep/escaped.txt and the
    // second escaped2.txt at the top.
    fs::create_directories(m_sandbox.file("deep/out"));

    // Only warnings: the archive counts as unpacked, inside its folder.
    EXPECT_TRUE(unpack(m_sandbox.file("evil.zip"), m_sandbox.file("deep/out")));
    EXPECT_TRUE(exists("deep/out/ok.txt"));
    EXPECT_FALSE(exists("deep/escaped.txt"));
    EXPECT_FALSE(exists("escaped.txt"));
    EXPECT_FALSE(exists("escaped2.txt"));
    EXPECT_FALSE(exists("absolute.txt"));
    // The climbing part of the name is dropped and the rest is kept, so ../escaped.txt lands
    // directly in the folder. An absolute name loses its leading slash and is rebuilt, with all
    // its folders, below the target.
    EXPECT_TRUE(exists("deep/out/escaped.txt"));
    EXPECT_TRUE(exists("deep/out" + m_sandbox.file("absolute.txt")));
}

TEST_F(UnzipTest, ALinkEntryIsNeverFollowedByALaterEntryOfTheSameArchive) {
    ZipWriter zip;
    zip.link("lnk", m_sandbox.file("outside"));
    zip.file("lnk/evil.txt", "through the link");
    ASSERT_TRUE(zip.save(m_sandbox.file("link.zip")));
    // The link's target really exists, so a tool that followed the link would succeed in writing
    // there. Its absence could otherwise hide the mistake.
    fs::create_directories(m_sandbox.file("outside"));
    fs::create_directories(m_sandbox.file("out"));

    EXPECT_FALSE(unpack(m_sandbox.file("link.zip"), m_sandbox.file("out")));
    EXPECT_FALSE(exists("outside/evil.txt"));
}

TEST_F(UnzipTest, AMissingArchiveStartsNothing) {
    EXPECT_FALSE(unpack(m_sandbox.file("missing.zip"), m_sandbox.file("out")));
    // The sandbox's path is a folder, so existing is not enough: the archive must be a file. In
    // both calls the target folder is not created either.
    EXPECT_FALSE(unpack(m_sandbox.path(), m_sandbox.file("out")));
    EXPECT_FALSE(exists("out"));
    // No child is left, running or uncollected, after the two refusals.
    EXPECT_TRUE(qk::test::childProcesses().empty());
}

TEST_F(UnzipTest, WithoutTheToolItFails) {
    ZipWriter zip;
    zip.file("a.txt", "a");
    ASSERT_TRUE(zip.save(m_sandbox.file("a.zip")));
    // PATH now names only the sandbox folder, where there is no unzip program. The archive itself
    // is sound, so the failure can come only from the missing tool.
    qk::test::ScopedEnv path("PATH", m_sandbox.path());
    EXPECT_FALSE(unpack(m_sandbox.file("a.zip"), m_sandbox.file("out")));
}

TEST_F(UnzipTest, TheToolGetsTheArchiveAndFolderAsWholeArguments) {
    const String zip = u"/srv/pk/a \"b\".zip";
    const String dir = u"/srv/server dir";
    // The list form needs no quoting: blanks and quotes in a path stay as they are, because each
    // element reaches the tool as one argument. The first element is the tool itself.
    const qk::core::Array<String> arguments = webtask::unzipArguments(zip, dir);
    ASSERT_EQ(arguments.count(), 5);
    EXPECT_EQ(arguments[1], String(u"-o"));
    EXPECT_EQ(arguments[2], zip);
    EXPECT_EQ(arguments[3], String(u"-d"));
    EXPECT_EQ(arguments[4], dir);
    // The command line puts the same parts into one text, with the paths in quotes and backslashes
    // turned into slashes. The tool's name is taken from the list above, so the test does not fix
    // where it is installed.
    EXPECT_EQ(webtask::unzipCommandLine(u"C:\\pk\\a.zip", u"/srv/s"),
              String(u"\"") + arguments[0] + u"\" -o \"C:/pk/a.zip\" -d \"/srv/s\"");
}
