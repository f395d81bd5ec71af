// The Java runtime and the server packages arriving through the upgrader
// driver: the real Upgrader program against the resource stand-in, and a
// stand-in upgrader that reports success without fetching anything.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Strings.h"
#include "tests/core/ScopedEnv.h"
#include "tests/support/CorePrinters.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/FakeJava.h"
#include "tests/webtask/support/ResourceStandIn.h"
#include "tests/webtask/support/TestContext.h"
#include "tests/webtask/support/UpgraderProgram.h"
#include "tests/webtask/support/ZipWriter.h"
#include "util/Properties.h"
#include "webtask/service/JavaInstallService.h"
#include "webtask/service/McServerInstallService.h"
#include "webtask/util/Paths.h"

using qk::core::Array;
using qk::core::String;
using qk::test::Sandbox;
using qk::test::ScopedEnv;
using qk::test::TestContext;
using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::JavaInstallService;
using webtask::McServerInstallService;

namespace fs = std::filesystem;

namespace {

// Null when the Upgrader was not built, which useUpgrader reports to its caller.
const char* const UPGRADER = qk::test::upgraderProgram();

class ServiceDownloadTest : public qk::test::SandboxTest {
protected:
    ServiceDownloadTest() : m_context(m_sandbox.file("app")), m_server(m_sandbox.file("www")) {
        m_context.window().setMode(qk::test::TestWindow::Mode::THREAD);
        m_context.getConfig().set(u"jre_url", toCoreString(m_server.url("/jre/")));
        m_context.getConfig().set(u"rc_servers_url", toCoreString(m_server.url("/servers/")));
    }

    // The real Upgrader beside the program, shown offscreen and gone at once.
    bool useUpgrader() {
        // Returns false instead of skipping here: GTEST_SKIP leaves only the function it stands
        // in, so each test has to call it in its own body.
        if (UPGRADER == nullptr) {
            return false;
        }
        m_sandbox.write("app/Upgrader", Sandbox::read(UPGRADER), 0755);
        // Kept in the fixture because the variables must still be set when the upgrader starts,
        // long after this method has returned.
        m_env.push_back(std::make_unique<ScopedEnv>("QT_QPA_PLATFORM", "offscreen"));
        m_env.push_back(std::make_unique<ScopedEnv>("QK_UPGRADER_LINGER_MS", "0"));
        m_env.push_back(std::make_unique<ScopedEnv>("HOME", m_sandbox.file("home")));
        m_env.push_back(
            std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", toUtf8(m_context.getPaths().USER_DIR)));
        fs::create_directories(m_sandbox.file("home"));
        return true;
    }
    // An upgrader that ends at once with the code and fetches nothing.
    void idleUpgrader(int code) {
        m_sandbox.write("app/Upgrader", "#!/bin/sh\nexit " + std::to_string(code) + "\n", 0755);
    }
    static Array<String> accepted() { return qk::core::Strings(u"1.8;1.7", u";"); }
    // A PC without any Java runtime of its own, whatever this machine has.
    static JavaInstallService::Machine pcWithoutJava() {
        // Starts from the real machine and replaces just two parts. Without the empty list a Java
        // installed on the test machine would be found and no download would happen; the fixed
        // architecture keeps the result independent of the host.
        JavaInstallService::Machine machine = JavaInstallService::Machine::current();
        machine.systemHomes = [] { return Array<String>(); };
        machine.architecture = "x86_64";
        return machine;
    }
    // A runtime archive: the fake runtime as bin/java (or none).
    void runtimeArchive(const std::string& name, bool withProgram) {
        // The banner in the configuration beside the program is what the version check reads:
        // "1.8.0_402" counts as 1.8. The library is packed in both forms, so an archive without
        // the program is still a valid one and fails only after unpacking.
        qk::test::ZipWriter zip;
        if (withProgram) {
            zip.file("bin/java", Sandbox::read(qk::test::fakeJavaProgram()), 0755);
            zip.file("bin/fake_java.cfg", "banner=openjdk version \"1.8.0_402\"\n");
        }
        zip.file("lib/rt.jar", "classes");
        fs::create_directories(m_sandbox.file("www/jre"));
        ASSERT_TRUE(zip.save(m_sandbox.file("www/jre/" + name)));
    }

    TestContext m_context;
    qk::test::ResourceStandIn m_server;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

} // namespace

TEST_F(ServiceDownloadTest, ARuntimeIsDownloadedInstalledAndCheckedWhenNoneIsPresent) {
    if (!useUpgrader()) {
        GTEST_SKIP() << "the Upgrader program is not built (QK_UI=OFF)";
    }
    JavaInstallService service(&m_context, pcWithoutJava());
    runtimeArchive(toUtf8(JavaInstallService::zipName(u"1.8")), true);
    String home;
    ASSERT_TRUE(service.ensureJava(accepted(), &home)) << toUtf8(service.error());
    EXPECT_EQ(home, service.installDir(u"1.8"));
    EXPECT_EQ(JavaInstallService::getJavaVersion(home), String(u"1.8"));
    // The archive goes once the runtime is in place.
    EXPECT_FALSE(fs::exists(toUtf8(service.zipPath(u"1.8"))));
    // One text for each phase, in order: the download, then the unpacking.
    EXPECT_EQ(m_context.window().pendingTexts(),
              (std::vector<std::string>{"下载JAVA运行时环境", "解压JAVA"}));
    // Next time the installed runtime is found.
    EXPECT_EQ(service.findHome(accepted()), home);
}

TEST_F(ServiceDownloadTest, ARuntimeArchiveWithoutItsProgramIsAFailedInstallation) {
    if (!useUpgrader()) {
        GTEST_SKIP() << "the Upgrader program is not built (QK_UI=OFF)";
    }
    JavaInstallService service(&m_context, pcWithoutJava());
    // This archive downloads and unpacks without trouble, so the failure must come from the final
    // look for the installed runtime.
    runtimeArchive(toUtf8(JavaInstallService::zipName(u"1.8")), false);
    EXPECT_FALSE(service.ensureJava(accepted(), nullptr));
    EXPECT_EQ(toUtf8(service.error()), "JRE安装后却并未找到相关路径！");

    // Starts with the signature of a zip entry but breaks off at once, so it arrives as a file and
    // fails in unpacking. The blank before "cut" matters: c is a hex digit and would otherwise be
    // taken into the \x04 escape.
    m_sandbox.write("www/jre/" + toUtf8(JavaInstallService::zipName(u"1.8")), "PK\x03\x04 cut");
    EXPECT_FALSE(service.ensureJava(accepted(), nullptr));
    EXPECT_EQ(toUtf8(service.error()), "JRE文件解压失败！");
    // A failed unpacking leaves the archive where it is.
    EXPECT_TRUE(fs::exists(toUtf8(service.zipPath(u"1.8"))));
}

TEST_F(ServiceDownloadTest, DownloadFailuresCarryTheDriversTextOrTheirOwn) {
    JavaInstallService java(&m_context);
    McServerInstallService packages(&m_context);
    // Nothing beside the program: the upgrader does not start.
    EXPECT_FALSE(java.download(u"1.8"));
    EXPECT_EQ(toUtf8(java.error()), "下载进程启动失败！");
    EXPECT_FALSE(packages.download(u"vanilla"));
    EXPECT_EQ(toUtf8(packages.error()), "下载进程启动失败！");

    // Code 2 is reported as a cancelled download, with a text different from that of an upgrader
    // that could not start.
    idleUpgrader(2);
    EXPECT_FALSE(java.download(u"1.8"));
    EXPECT_EQ(toUtf8(java.error()), "已取消下载");

    // Success without a file.
    idleUpgrader(0);
    // An archive from an earlier time is put in place first. If download left it there, the
    // upgrader's success would make the old file pass for a fresh one; so it has to be gone
    // afterwards.
    m_sandbox.writeAt(toUtf8(java.zipPath(u"1.8")), "old archive");
    EXPECT_FALSE(java.download(u"1.8"));
    EXPECT_EQ(toUtf8(java.error()), "JRE文件下载失败！");
    EXPECT_FALSE(fs::exists(toUtf8(java.zipPath(u"1.8"))));
    EXPECT_FALSE(packages.download(u"vanilla"));
    EXPECT_EQ(toUtf8(packages.error()), "服务端下载失败！");
    // Five calls to download, five texts: each attempt announces itself, including the two whose
    // upgrader never started.
    EXPECT_EQ(m_context.window().pendingTexts(),
              (std::vector<std::string>{"下载JAVA运行时环境", "下载服务端", "下载JAVA运行时环境",
                                        "下载JAVA运行时环境", "下载服务端"}));
}

TEST_F(ServiceDownloadTest, APackageWithBlanksAndChineseInItsNameArrivesAndInstalls) {
    if (!useUpgrader()) {
        GTEST_SKIP() << "the Upgrader program is not built (QK_UI=OFF)";
    }
    // Brackets, a blank and Chinese characters are all encoded in the request address, while the
    // file on disk keeps the plain name. For example 服 becomes its three UTF-8 bytes, %E6%9C%8D.
    const std::string name = "[Forge]1.7.10 服务端";
    qk::test::ZipWriter zip;
    zip.file("forge-1.7.10-universal.jar", "core");
    zip.file("minecraft_server.1.7.10.jar", "vanilla");
    zip.file("config/forge.cfg", "x");
    fs::create_directories(m_sandbox.file("www/servers"));
    ASSERT_TRUE(zip.save(m_sandbox.file("www/servers/" + name + ".zip")));
    McServerInstallService service(&m_context);
    ASSERT_FALSE(service.isDownloaded(toCoreString(name)));

    ASSERT_TRUE(service.download(toCoreString(name))) << toUtf8(service.error());
    EXPECT_TRUE(service.isDownloaded(toCoreString(name)));
    // The name travels percent-encoded, byte by byte.
    EXPECT_GE(m_server.requests("/servers/%5BForge%5D1.7.10%20%E6%9C%8D%E5%8A%A1%E7%AB%AF.zip"), 1);
    Array<String> names;
    service.listDownloaded(&names);
    EXPECT_EQ(qk::test::toUtf8List(names), std::vector<std::string>{name});
    ASSERT_TRUE(service.install(toCoreString(name)));
    // The package holds two jars at its top; the forge one is chosen over the vanilla server.
    EXPECT_EQ(toUtf8(service.findJar()), "forge-1.7.10-universal.jar");

    // Gone from the server: the driver's own failure, and the old copy is gone.
    fs::remove(m_sandbox.file("www/servers/" + name + ".zip"));
    // The earlier copy must not survive the failed attempt, or isDownloaded would go on reporting
    // a package that the last download did not deliver.
    EXPECT_FALSE(service.download(toCoreString(name)));
    // Only the presence of a text is checked, as its wording comes from the driver.
    EXPECT_FALSE(service.error().isEmpty());
    EXPECT_FALSE(service.isDownloaded(toCoreString(name)));
}
