/*
 * Checks the handling of downloaded server packages and of the server folder they are unpacked
 * into, on real files in a sandbox. A package name is turned into an address or a zip path, and
 * install unpacks that zip over the server folder. From then on the tests treat the folder as two
 * parts: the core, which is the jars at its top plus bin and libraries, and the rest, which is the
 * user's data. uninstallCore removes the first part, and clearData removes the second and copies
 * the defaults in.
 */
#include "webtask/service/McServerInstallService.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/io/RandomAccessFile.h"
#include "tests/support/CorePrinters.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/TestContext.h"
#include "tests/webtask/support/ZipWriter.h"
#include "util/Properties.h"
#include "webtask/util/Paths.h"

using qk::core::Array;
using qk::core::String;
using qk::test::TestContext;
using qk::test::TestWindow;
using qk::test::toCoreString;
using qk::test::toUtf8;
using qk::test::toUtf8List;
using webtask::McServerInstallService;

namespace fs = std::filesystem;

namespace {

class McServerInstallServiceTest : public qk::test::SandboxTest {
protected:
    McServerInstallServiceTest() : m_context(m_sandbox.file("app")), m_service(&m_context) {}

    std::string serversDir() { return toUtf8(m_context.getPaths().SERVERS_DIR); }
    std::string serverDir() { return toUtf8(m_context.getPaths().SERVER_DIR); }
    std::string defaultDir() { return toUtf8(m_context.getPaths().DEFAULT_DIR); }

    // A file at an absolute path inside the sandbox.
    void write(const std::string& path, const std::string& bytes = "x") { m_sandbox.writeAt(path, bytes); }
    // Looks at the entry itself and does not follow links, so a link with a missing target still
    // counts as existing.
    bool exists(const std::string& path) const { return fs::exists(fs::symlink_status(path)); }

    // The names directly inside a folder, sorted.
    static std::vector<std::string> entries(const std::string& folder) {
        std::vector<std::string> names;
        std::error_code error;
        // With the error code, a folder that cannot be opened yields an empty list and no
        // exception. Folders get a trailing slash so that a comparison can tell them from files of
        // the same name.
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TestContext m_context;
    // Must stay below m_context: members are built in this order and destroyed in reverse, and the
    // service holds a pointer to the context.
    McServerInstallService m_service;
};

} // namespace

TEST_F(McServerInstallServiceTest, ThePackageUrlEncodesTheNamesBytesAndTheFileKeepsIt) {
    m_context.getConfig().set(u"rc_servers_url", u"http://rc.example/servers/");
    // The name is encoded byte by byte from its UTF-8 form, so 服 becomes %E6%9C%8D. The dot stays
    // as it is, but "-" and "_" are encoded too, as the last check shows. The file on disk keeps
    // the plain name.
    EXPECT_EQ(toUtf8(m_service.packageUrl(toCoreString("[Forge]1.7.10 服务端"))),
              "http://rc.example/servers/%5BForge%5D1.7.10%20%E6%9C%8D%E5%8A%A1%E7%AB%AF.zip");
    EXPECT_EQ(toUtf8(m_service.packageFile(toCoreString("[Forge]1.7.10 服务端"))),
              serversDir() + "/[Forge]1.7.10 服务端.zip");
    EXPECT_EQ(toUtf8(m_service.packageUrl(u"a-b_c")), "http://rc.example/servers/a%2Db%5Fc.zip");
}

TEST_F(McServerInstallServiceTest, NamesThatLeadOutOfThePackagesFolderAreRefused) {
    // The list covers both kinds of slash, the dot names, an absolute path and the empty name. A
    // refused name gives an empty path, and the calls that follow treat it as a failed download or
    // a missing package.
    for (const char16_t* name : {u"../escape", u"a/b", u"a\\b", u"..", u".", u"", u"/etc/passwd"}) {
        EXPECT_EQ(m_service.packageFile(name), String()) << toUtf8(name);
        EXPECT_FALSE(m_service.isDownloaded(name)) << toUtf8(name);
        EXPECT_FALSE(m_service.download(name)) << toUtf8(name);
        EXPECT_EQ(toUtf8(m_service.error()), "服务端下载失败！");
        EXPECT_FALSE(m_service.install(name)) << toUtf8(name);
        EXPECT_EQ(toUtf8(m_service.error()), "安装包不存在！");
        m_service.deletePackage(name);
    }
    // An escape.zip now really exists outside the packages folder, so the refusals can no longer
    // be explained by a missing file, and a delete that followed the name would be noticed.
    write(m_sandbox.file("app/appdata/ZOLV/escape.zip"));
    EXPECT_FALSE(m_service.isDownloaded(u"../escape"));
    m_service.deletePackage(u"../escape");
    EXPECT_TRUE(exists(m_sandbox.file("app/appdata/ZOLV/escape.zip")));
    // Nothing was started: no waiting dialog, no download.
    EXPECT_TRUE(m_context.window().pendingTexts().empty());
}

TEST_F(McServerInstallServiceTest, DownloadedPackagesAreTheZipFilesInAnyCase) {
    Array<String> names;
    // The stale entry shows that the list is emptied before it is filled, even when there are no
    // packages to add.
    names.append(u"stale");
    m_service.listDownloaded(&names);
    EXPECT_TRUE(names.isEmpty());
    write(serversDir() + "/a.zip");
    write(serversDir() + "/b.ZIP");
    write(serversDir() + "/c.txt");
    write(serversDir() + "/[Vanilla]1.8.Zip");
    // A folder does not count as a package, even when its name ends in .zip.
    fs::create_directories(serversDir() + "/d.zip");
    m_service.listDownloaded(&names);
    // The ending is dropped in any case, and the names come in byte order, which puts "[" before
    // the small letters.
    EXPECT_EQ(toUtf8List(names), (std::vector<std::string>{"[Vanilla]1.8", "a", "b"}));
    m_service.listDownloaded(nullptr);

    EXPECT_TRUE(m_service.isDownloaded(u"a"));
    EXPECT_TRUE(m_service.isDownloaded(u"b"));
    // An existing package is returned with the spelling it has on disk. A name without a file gets
    // ".zip", the place where a download would go.
    EXPECT_EQ(toUtf8(m_service.packageFile(u"b")), serversDir() + "/b.ZIP");
    EXPECT_FALSE(m_service.isDownloaded(u"c"));
    EXPECT_FALSE(m_service.isDownloaded(u"d"));
    EXPECT_EQ(toUtf8(m_service.packageFile(u"new")), serversDir() + "/new.zip");

    // A read-only package must still be deletable. Deleting a missing one does nothing.
    fs::permissions(serversDir() + "/b.ZIP", fs::perms::owner_read);
    m_service.deletePackage(u"b");
    m_service.deletePackage(u"missing");
    EXPECT_FALSE(m_service.isDownloaded(u"b"));
    EXPECT_TRUE(m_service.isDownloaded(u"a"));
}

TEST_F(McServerInstallServiceTest, InstallUnpacksIntoTheServerFolderAndKeepsTheWorld) {
    qk::test::ZipWriter zip;
    zip.file("forge-1.7.10.jar", "new core");
    zip.file("config/forge.cfg", "b=2");
    fs::create_directories(serversDir());
    // The upper-case ending makes install look the package up by its spelling on disk, since a
    // fixed ".zip" would miss it on a case-sensitive file system.
    ASSERT_TRUE(zip.save(serversDir() + "/[Forge]1.7.10.ZIP"));
    // Files that the archive also holds are replaced, and files it does not know, such as the
    // world, stay.
    write(serverDir() + "/forge-1.7.10.jar", "old core");
    write(serverDir() + "/world/level.dat", "world");
    m_context.window().setMode(TestWindow::Mode::THREAD);

    ASSERT_TRUE(m_service.install(u"[Forge]1.7.10"));
    EXPECT_EQ(m_service.error(), String());
    EXPECT_EQ(qk::test::Sandbox::read(serverDir() + "/forge-1.7.10.jar"), "new core");
    EXPECT_EQ(qk::test::Sandbox::read(serverDir() + "/config/forge.cfg"), "b=2");
    EXPECT_EQ(qk::test::Sandbox::read(serverDir() + "/world/level.dat"), "world");
    EXPECT_EQ(m_context.window().pendingTexts(), std::vector<std::string>{"正在解压服务端"});
}

TEST_F(McServerInstallServiceTest, InstallFailsForAMissingOrCorruptPackage) {
    EXPECT_FALSE(m_service.install(u"never-downloaded"));
    EXPECT_EQ(toUtf8(m_service.error()), "安装包不存在！");
    // A missing package is noticed before the waiting window opens and before the server folder is
    // created.
    EXPECT_TRUE(m_context.window().pendingTexts().empty());
    EXPECT_FALSE(exists(serverDir()));

    write(serversDir() + "/cut.zip", "PK\x03\x04\x14 and then nothing");
    EXPECT_FALSE(m_service.install(u"cut"));
    EXPECT_EQ(toUtf8(m_service.error()), "服务端解压失败！");
    // A corrupt package is noticed only during unpacking, so this time the window was shown. The
    // single entry belongs to this second call.
    EXPECT_EQ(m_context.window().pendingTexts(), std::vector<std::string>{"正在解压服务端"});
}

TEST_F(McServerInstallServiceTest, TheJarToStartPrefersOneWithoutMinecraftServer) {
    struct Case {
        std::vector<std::string> files;
        const char* jar;
    };
    // Jars without "minecraft_server" in their name come first. Among several of those the last by
    // name wins (b.jar over a.jar), but when there are only minecraft_server jars the first wins
    // (1.7 over 1.8). The .jar ending matches in any case. An entry with a trailing slash is
    // created as a folder.
    const Case cases[] = {
        {{"forge-x.jar", "minecraft_server.1.7.10.jar"}, "forge-x.jar"},
        {{"minecraft_server.1.8.jar"}, "minecraft_server.1.8.jar"},
        {{"minecraft_server.1.8.jar", "minecraft_server.1.7.jar"}, "minecraft_server.1.7.jar"},
        {{"a.jar", "b.jar", "minecraft_server.jar", "z.txt"}, "b.jar"},
        {{"SERVER.JAR", "eula.txt"}, "SERVER.JAR"},
        {{"Minecraft_Server.jar", "minecraft_server.jar"}, "Minecraft_Server.jar"},
        {{"server.properties", "jar/"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        // Starts each case with an empty folder, since a jar left from an earlier case could win.
        fs::remove_all(serverDir());
        fs::create_directories(serverDir());
        for (const std::string& file : c.files) {
            if (file.back() == '/') {
                fs::create_directories(serverDir() + "/" + file);
            } else {
                write(serverDir() + "/" + file);
            }
        }
        EXPECT_EQ(toUtf8(m_service.findJar()), c.jar) << c.files.size();
    }
}

TEST_F(McServerInstallServiceTest, UninstallingTheCoreRemovesJarsBinAndLibrariesOnly) {
    write(serverDir() + "/forge.jar");
    write(serverDir() + "/minecraft_server.1.7.10.JAR");
    write(serverDir() + "/bin/natives/lwjgl.so");
    write(serverDir() + "/libraries/net/a.jar");
    write(serverDir() + "/world/level.dat");
    // Folder names are matched with their case, so Bin is user data while bin is core. The jar
    // ending, by contrast, matches in any case.
    write(serverDir() + "/Bin/keep.txt");
    write(serverDir() + "/server.properties");
    ASSERT_TRUE(m_service.uninstallCore());
    EXPECT_EQ(entries(serverDir()), (std::vector<std::string>{"Bin/", "server.properties", "world/"}));
}

// A core folder that is a link (a library cache that several servers
// share) goes as the link: what lies behind it is outside the server folder.
TEST_F(McServerInstallServiceTest, ACoreFolderThatIsALinkGoesWithoutItsTarget) {
    const std::string cache = m_sandbox.file("cache");
    write(cache + "/libraries/net/a.jar");
    write(cache + "/natives/lwjgl.so");
    write(serverDir() + "/forge.jar");
    fs::create_directory_symlink(cache + "/libraries", serverDir() + "/libraries");
    // The link's own name makes it a core folder; its target is called natives.
    fs::create_directory_symlink(cache + "/natives", serverDir() + "/bin");
    ASSERT_TRUE(m_service.uninstallCore());
    EXPECT_EQ(entries(serverDir()), std::vector<std::string>{});
    EXPECT_EQ(qk::test::Sandbox::read(cache + "/libraries/net/a.jar"), "x");
    EXPECT_EQ(qk::test::Sandbox::read(cache + "/natives/lwjgl.so"), "x");
}

TEST_F(McServerInstallServiceTest, AResetKeepsTheCoreAndBringsTheDefaultsBack) {
    write(serverDir() + "/SERVER.JAR");
    write(serverDir() + "/bin/a.so");
    write(serverDir() + "/libraries/b.jar");
    write(serverDir() + "/Bin/c.txt");
    write(serverDir() + "/world/level.dat");
    write(serverDir() + "/server.properties", "changed");
    write(serverDir() + "/ops.json");
    write(defaultDir() + "/server.properties", "default");
    write(defaultDir() + "/config/x.cfg", "x");
    ASSERT_TRUE(m_service.clearData());
    // Bin, world and ops.json are gone, and server.properties is back because the defaults hold
    // one. The jar, bin and libraries were left alone.
    EXPECT_EQ(entries(serverDir()),
              (std::vector<std::string>{"SERVER.JAR", "bin/", "config/", "libraries/", "server.properties"}));
    EXPECT_EQ(qk::test::Sandbox::read(serverDir() + "/server.properties"), "default");
    EXPECT_EQ(qk::test::Sandbox::read(serverDir() + "/config/x.cfg"), "x");
}

TEST_F(McServerInstallServiceTest, AResetFailsWhenTheDefaultsCannotBeCopied) {
    // A missing defaults folder copies nothing, which is no failure.
    write(serverDir() + "/server.properties");
    // The old data is deleted even though there are no defaults to put in its place.
    EXPECT_TRUE(m_service.clearData());
    EXPECT_FALSE(exists(serverDir() + "/server.properties"));
    // A kept jar stands where the defaults hold a folder of that name.
    write(serverDir() + "/plugins.jar");
    write(defaultDir() + "/plugins.jar/config.yml");
    EXPECT_FALSE(m_service.clearData());
    EXPECT_EQ(toUtf8(m_service.error()), "默认配置复制错误！");
}

TEST_F(McServerInstallServiceTest, AFileThatCannotBeDeletedStopsTheRemoval) {
    write(serverDir() + "/a.jar");
    write(serverDir() + "/b.jar");
    write(serverDir() + "/eula.txt");
    write(defaultDir() + "/eula.txt");
    {
        // An exclusive open keeps a file from being deleted.
        qk::core::RandomAccessFile held(
            toCoreString(serverDir() + "/b.jar"), qk::core::RandomAccessFile::OpenMode::OPEN_EXISTING,
            qk::core::RandomAccessFile::Access::READ, qk::core::RandomAccessFile::Share::NONE);
        // Without a successful open there would be no lock, and the checks below would test
        // nothing.
        ASSERT_GE(held.handle(), 0);
        // The removal goes by name and stops at the first failure without undoing anything: a.jar
        // is already gone when b.jar cannot be deleted. The message gives the bare file name.
        EXPECT_FALSE(m_service.uninstallCore());
        EXPECT_EQ(toUtf8(m_service.error()), "文件无法删除: b.jar");
        EXPECT_FALSE(exists(serverDir() + "/a.jar"));
    }
    {
        // The separate block ends the life of the first handle, so b.jar is no longer held. It
        // survives here because a reset keeps the jars.
        qk::core::RandomAccessFile held(
            toCoreString(serverDir() + "/eula.txt"), qk::core::RandomAccessFile::OpenMode::OPEN_EXISTING,
            qk::core::RandomAccessFile::Access::READ, qk::core::RandomAccessFile::Share::NONE);
        EXPECT_FALSE(m_service.clearData());
        EXPECT_EQ(toUtf8(m_service.error()), "文件无法删除: eula.txt");
        EXPECT_TRUE(exists(serverDir() + "/b.jar"));
    }
}
