#include "webtask/service/JavaInstallService.h"

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Strings.h"
#include "tests/core/ScopedEnv.h"
#include "tests/support/CorePrinters.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/FakeJava.h"
#include "tests/webtask/support/TestContext.h"
#include "tests/webtask/support/ZipWriter.h"
#include "util/Properties.h"
#include "webtask/service/SystemJavaHomes.h"
#include "webtask/util/Paths.h"
#include "webtask/util/UtilService.h"

using qk::core::Array;
using qk::core::String;
using qk::test::TestContext;
using qk::test::TestWindow;
using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::JavaInstallService;

namespace fs = std::filesystem;

namespace {

// The order is the preference: 1.8 ranks before 1.7.
const String ACCEPTED_TEXT = u"1.8;1.7";

Array<String> accepted() {
    return qk::core::Strings(ACCEPTED_TEXT, u";");
}

Array<String> list(std::initializer_list<std::string> items) {
    Array<String> out;
    for (const std::string& item : items) {
        out.append(toCoreString(item));
    }
    return out;
}

// The version goes between quotes unescaped, so a caller can close the quote early to add a date:
// 11.0.2" 2019-01-15 puts the date after the quoted version, followed by a stray quote.
std::string banner(const std::string& version) {
    return "banner=openjdk version \"" + version + "\"\n";
}

class JavaInstallServiceTest : public qk::test::SandboxTest {
protected:
    JavaInstallServiceTest() : m_context(m_sandbox.file("app")) {}

    std::string javaDir() { return toUtf8(m_context.getPaths().JAVA_DIR); }
    // Writes a file at an absolute path inside the sandbox.
    void write(const String& path, const std::string& bytes) { m_sandbox.writeAt(toUtf8(path), bytes); }

    std::string arch() const { return webtask::UtilService::is64BitSystem() ? "x64" : "x86"; }

    // A machine with the given system homes, kernel name and memory.
    static JavaInstallService::Machine machine(const std::vector<std::string>& systemHomes,
                                               const std::string& architecture, long long memoryMb = 0) {
        JavaInstallService::Machine out;
        Array<String> homes;
        for (const std::string& home : systemHomes) {
            homes.append(toCoreString(home));
        }
        out.systemHomes = [homes] { return homes; };
        out.architecture = architecture;
        out.memoryMb = memoryMb;
        return out;
    }

    // True when the machine itself holds an accepted runtime, which would
    // take part in every search.
    static bool systemHasAcceptedJava() {
        for (const String& home : JavaInstallService::registryHomes()) {
            if (accepted().indexOf(JavaInstallService::getJavaVersion(home)) >= 0) {
                return true;
            }
        }
        return false;
    }

    TestContext m_context;
};

} // namespace

TEST_F(JavaInstallServiceTest, NamesAndPlacesOfARuntime) {
    JavaInstallService service(&m_context);
    // An empty home must stay empty and not turn into "/bin/java", which could be a real program.
    EXPECT_EQ(JavaInstallService::javaExe(u""), String());
    EXPECT_EQ(JavaInstallService::javaExe(u"/opt/jre"), String(u"/opt/jre/bin/java"));
    EXPECT_EQ(toUtf8(JavaInstallService::zipName(u"1.8")), "jre1.8_" + arch() + ".zip");
    EXPECT_EQ(toUtf8(service.zipPath(u"1.8")), javaDir() + "/jre1.8_" + arch() + ".zip");
    EXPECT_EQ(toUtf8(service.installDir(u"1.7")), javaDir() + "/jre1.7/" + arch());
    EXPECT_EQ(toUtf8(m_context.getPaths().JAVA_DIR).rfind(m_sandbox.path(), 0), 0u);
}

TEST_F(JavaInstallServiceTest, TheUsersOwnJavaPathWinsUnchecked) {
    // Nothing exists at this path, so success shows that the setting is taken without running it.
    // The home is the path less its "/bin/java". The setting also beats an empty accepted list,
    // and the output pointer may be null.
    m_context.getAppProperties().set(u"java.path", u"/nowhere/J/bin/java");
    JavaInstallService service(&m_context);
    String home = u"old";
    EXPECT_TRUE(service.ensureJava(accepted(), &home));
    EXPECT_EQ(home, String(u"/nowhere/J"));
    EXPECT_TRUE(service.ensureJava(Array<String>(), nullptr));
    EXPECT_EQ(service.error(), String());
    EXPECT_TRUE(m_context.window().pendingTexts().empty());
}

TEST_F(JavaInstallServiceTest, AnEmptyAcceptedListFails) {
    JavaInstallService service(&m_context);
    String home = u"old";
    // On failure the caller's home keeps its old value.
    EXPECT_FALSE(service.ensureJava(Array<String>(), &home));
    EXPECT_EQ(toUtf8(service.error()), "可接受的JRE版本列表为空，请检查配置！");
    EXPECT_EQ(home, String(u"old"));
}

TEST_F(JavaInstallServiceTest, TheVersionIsMajorDotMinorOfEitherBanner) {
    struct Case {
        std::string settings;
        const char* version;
    };
    // The words before the quoted version match in any case, and the result runs up to the second
    // number: "1.8.0_281" gives "1.8". A missing part leaves its side of the dot empty, so "9"
    // gives "9." and a banner without a quoted version gives ".".
    const Case cases[] = {
        {"banner=java version \"1.8.0_281\"\n", "1.8"},
        {"banner=java version \"1.7.0_80\"\n", "1.7"},
        {banner("1.8.0_392"), "1.8"},
        {banner("11.0.2\" 2019-01-15"), "11.0"},
        {banner("17.0.15\" 2025-04-15"), "17.0"},
        {"banner=JAVA VERSION \"1.8.0\"\n", "1.8"},
        {banner("9"), "9."},
        {"banner=IBM J9 VM 1.8\n", "."},
        {"banner=\n", "."},
    };
    const std::string home = m_sandbox.file("jre");
    qk::test::makeFakeJavaHome(home);
    for (const Case& c : cases) {
        // The same home reports a new version after each change, so getJavaVersion must ask the
        // program again and not remember an answer by path.
        qk::test::configureFakeJava(home, c.settings);
        EXPECT_EQ(toUtf8(JavaInstallService::getJavaVersion(toCoreString(home))), c.version) << c.settings;
    }
    // An empty result means that no runtime answered, unlike ".", which means that one ran but its
    // banner held no version.
    EXPECT_EQ(JavaInstallService::getJavaVersion(u""), String());
    EXPECT_EQ(JavaInstallService::getJavaVersion(toCoreString(m_sandbox.file("no-runtime"))), String());
}

TEST_F(JavaInstallServiceTest, TheMostPreferredVersionWinsRegistryHomesFirst) {
    const std::string j7a = m_sandbox.file("r/j7a");
    const std::string j7b = m_sandbox.file("r/j7b");
    const std::string j8 = m_sandbox.file("i/j8");
    const std::string j17 = m_sandbox.file("r/j17");
    const std::string other = m_sandbox.file("r/other");
    const std::string j6 = m_sandbox.file("r/j6");
    qk::test::makeFakeJavaHome(j6, banner("1.6.0_45"));
    qk::test::makeFakeJavaHome(j7a, banner("1.7.0_80"));
    qk::test::makeFakeJavaHome(j7b, banner("1.7.0_79"));
    qk::test::makeFakeJavaHome(j8, banner("1.8.0_392"));
    qk::test::makeFakeJavaHome(j17, banner("17.0.15"));
    qk::test::makeFakeJavaHome(other, "banner=IBM J9 VM\n");
    const std::string missing = m_sandbox.file("r/missing");
    struct Case {
        const char* name;
        Array<String> registry;
        Array<String> installed;
        std::string expected;
    };
    const Case cases[] = {
        {"an installed 1.8 beats a registry 1.7", list({j7a}), list({j8}), j8},
        {"two registry 1.7: the first", list({missing, j7a, j7b}), list({}), j7a},
        {"registry before installed at equal rank", list({j7b}), list({j7a}), j7b},
        {"nothing accepted: the newest of 8 or later", list({j17, other, missing}), list({missing}), j17},
        {"an accepted one before a newer one", list({j17}), list({j7b}), j7b},
        {"nothing of 8 or later", list({j6, other, missing}), list({missing}), ""},
        {"nothing at all", list({}), list({}), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUtf8(JavaInstallService::findHome(accepted(), c.registry, c.installed)), c.expected)
            << c.name;
    }
}

TEST_F(JavaInstallServiceTest, InstalledHomesAreTheRuntimeFoldersOfThisArchitecture) {
    fs::create_directories(javaDir() + "/jre1.8/" + arch());
    // This folder has no architecture subfolder, yet its home is listed below. The list is built
    // from folder names, and finding out whether a runtime is really there is left to the version
    // check.
    fs::create_directories(javaDir() + "/jre1.7");
    JavaInstallService service(&m_context);
    write(service.zipPath(u"1.8"), "an archive, not a runtime");
    const Array<String> homes = service.installedHomes();
    ASSERT_EQ(homes.count(), 2);
    EXPECT_EQ(toUtf8(homes[0]), javaDir() + "/jre1.7/" + arch());
    EXPECT_EQ(toUtf8(homes[1]), javaDir() + "/jre1.8/" + arch());
}

TEST_F(JavaInstallServiceTest, TheSearchReadsTheSystemsRuntimesAndTheInstalledOnes) {
    if (systemHasAcceptedJava()) {
        GTEST_SKIP() << "this machine has an accepted Java runtime of its own";
    }
    // The system's runtime: the java on PATH, a 1.7.
    const std::string system = m_sandbox.file("opt/jre7");
    qk::test::makeFakeJavaHome(system, banner("1.7.0_80"));
    fs::create_directories(m_sandbox.file("bin"));
    // The search must follow this link back to the runtime: bin/java leads to opt/jre7/bin/java,
    // whose home is opt/jre7. The expected values use the canonical path because the sandbox's own
    // path may contain links too.
    fs::create_symlink(system + "/bin/java", m_sandbox.file("bin/java"));
    qk::test::ScopedEnv path("PATH", m_sandbox.file("bin"));
    qk::test::ScopedEnv javaHome("JAVA_HOME", nullptr);
    const Array<String> registry = JavaInstallService::registryHomes();
    ASSERT_GE(registry.count(), 1);
    EXPECT_EQ(toUtf8(registry[0]), fs::canonical(system).string());

    JavaInstallService service(&m_context);
    // The 1.7 from PATH is the best choice until a 1.8 is installed below. After that the better
    // rank wins although registry homes come first at equal rank. No waiting text appears, since a
    // usable runtime was found without a download.
    EXPECT_EQ(toUtf8(service.findHome(accepted())), fs::canonical(system).string());
    const std::string installed = javaDir() + "/jre1.8/" + arch();
    qk::test::makeFakeJavaHome(installed, banner("1.8.0_392"));
    String home;
    ASSERT_TRUE(service.ensureJava(accepted(), &home));
    EXPECT_EQ(toUtf8(home), installed);
    EXPECT_TRUE(m_context.window().pendingTexts().empty());
}

TEST_F(JavaInstallServiceTest, TheHeapProbeStepsDownFromTheStartSize) {
    const std::string home = m_sandbox.file("jre");
    const std::string record = m_sandbox.file("record.txt");
    const std::string java = qk::test::makeFakeJavaHome(home, "max_heap_mb=2000\nrecord=" + record + "\n");
    m_context.window().setMode(TestWindow::Mode::THREAD);
    // Memory not known: no cap.
    JavaInstallService service(&m_context, machine({}, "x86_64"));
    const int start = webtask::UtilService::is64BitSystem() ? 4096 : 1536;
    const int expected = start > 2000 ? 1920 : start;
    EXPECT_EQ(service.detectXmx(toCoreString(java)), expected);
    std::string sizes;
    for (int size = start; size >= expected; size -= 128) {
        sizes += "arg:-Xmx" + std::to_string(size) + "M\narg:-version\n";
    }
    const std::string runs = qk::test::Sandbox::read(record);
    std::string args;
    for (size_t at = 0, end; (end = runs.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = runs.substr(at, end + 1 - at);
        args += line.rfind("arg:", 0) == 0 ? line : "";
    }
    EXPECT_EQ(args, "arg:-version\n" + sizes);
    ASSERT_EQ(m_context.window().pendingTexts().size(), 1u);
    EXPECT_EQ(m_context.window().pendingTexts()[0], "");
}

TEST_F(JavaInstallServiceTest, TheHeapProbeGivesNothingWithoutABannerOrAWorkingSize) {
    const std::string home = m_sandbox.file("jre");
    const std::string java = qk::test::makeFakeJavaHome(home, "max_heap_mb=100\n");
    JavaInstallService service(&m_context);
    // No size that is tried fits into 100 MB, so the probe runs out of sizes and gives -1.
    EXPECT_EQ(service.detectXmx(toCoreString(java)), -1);
    EXPECT_EQ(m_context.window().pendingTexts().size(), 1u);

    qk::test::configureFakeJava(home, "banner=IBM J9 VM\n");
    EXPECT_EQ(service.detectXmx(toCoreString(java)), -1);
    EXPECT_EQ(service.detectXmx(u""), -1);
    EXPECT_EQ(service.detectXmx(toCoreString(m_sandbox.file("missing/bin/java"))), -1);
    // Only the first probe got as far as the sizes.
    EXPECT_EQ(m_context.window().pendingTexts().size(), 1u);

    // The new settings replace the old ones, heap limit included, so the start size is accepted at
    // once.
    qk::test::configureFakeJava(home, "banner=java version \"1.8.0_281\"\n");
    EXPECT_EQ(service.detectXmx(toCoreString(java)), webtask::UtilService::is64BitSystem() ? 4096 : 1536);
}

TEST_F(JavaInstallServiceTest, InstallUnpacksTheArchiveIntoTheRuntimeFolder) {
    JavaInstallService service(&m_context);
    qk::test::ZipWriter zip;
    // The program needs its execute bit after unpacking, and its settings file must lie beside it,
    // because the version check below runs the unpacked copy.
    zip.file("bin/java", qk::test::Sandbox::read(qk::test::fakeJavaProgram()), 0755);
    zip.file("bin/fake_java.cfg", banner("1.8.0_402"));
    fs::create_directories(javaDir());
    ASSERT_TRUE(zip.save(toUtf8(service.zipPath(u"1.8"))));
    m_context.window().setMode(TestWindow::Mode::THREAD);

    ASSERT_TRUE(service.install(u"1.8"));
    EXPECT_EQ(service.error(), String());
    // This starts the unpacked java, so it proves more than the presence of the files: the program
    // must be executable and find its settings.
    EXPECT_EQ(JavaInstallService::getJavaVersion(service.installDir(u"1.8")), String(u"1.8"));
    ASSERT_EQ(m_context.window().pendingTexts().size(), 1u);
    EXPECT_EQ(m_context.window().pendingTexts()[0], "解压JAVA");
    // The archive stays; ensureJava deletes it after a whole installation.
    EXPECT_TRUE(fs::exists(toUtf8(service.zipPath(u"1.8"))));
}

TEST_F(JavaInstallServiceTest, ACorruptOrMissingArchiveIsAnUnpackingFailure) {
    JavaInstallService service(&m_context);
    EXPECT_FALSE(service.install(u"1.8"));
    EXPECT_EQ(toUtf8(service.error()), "JRE文件解压失败！");
    // The bytes begin like a zip file but break off, so the failure comes from reading the archive
    // and not from a missing file. Both cases report the same message.
    write(service.zipPath(u"1.7"), "PK\x03\x04 cut short");
    EXPECT_FALSE(service.install(u"1.7"));
    EXPECT_EQ(toUtf8(service.error()), "JRE文件解压失败！");
}

TEST_F(JavaInstallServiceTest, WithoutAnAcceptedVersionTheNewestRuntimeServesAndOnlyX86Downloads) {
    const std::string j17 = m_sandbox.file("usr/j17");
    const std::string j25 = m_sandbox.file("usr/j25");
    const std::string j6 = m_sandbox.file("usr/j6");
    qk::test::makeFakeJavaHome(j17, banner("17.0.15\" 2025-04-15"));
    qk::test::makeFakeJavaHome(j25, banner("25.0.1\" 2025-10-21"));
    qk::test::makeFakeJavaHome(j6, banner("1.6.0_45"));
    struct Case {
        const char* name;
        std::vector<std::string> system;
        std::string architecture;
        bool result;
        std::string home;
        std::string error;
        std::vector<std::string> pending;
    };
    const Case cases[] = {
        {"the system's 17 and 25", {j17, j25}, "x86_64", true, j25, "", {}},
        {"the same on arm64", {j25, j17}, "aarch64", true, j25, "", {}},
        // Nothing beside the program to download with: the driver's text.
        {"only a 1.6 on a PC", {j6}, "x86_64", false, "", "下载进程启动失败！", {"下载JAVA运行时环境"}},
        {"nothing on a PC", {}, "x86_64", false, "", "下载进程启动失败！", {"下载JAVA运行时环境"}},
        {"nothing on arm64", {}, "aarch64", false, "", toUtf8(JavaInstallService::NO_RUNTIME_TEXT), {}},
        {"only a 1.6 on arm64", {j6}, "aarch64", false, "", toUtf8(JavaInstallService::NO_RUNTIME_TEXT), {}},
    };
    int run = 0;
    for (const Case& c : cases) {
        TestContext context(m_sandbox.file("apps/" + std::to_string(run++)));
        context.window().setMode(TestWindow::Mode::THREAD);
        JavaInstallService service(&context, machine(c.system, c.architecture));
        String home = u"untouched";
        EXPECT_EQ(service.ensureJava(accepted(), &home), c.result) << c.name;
        EXPECT_EQ(toUtf8(home), c.result ? c.home : "untouched") << c.name;
        EXPECT_EQ(toUtf8(service.error()), c.error) << c.name;
        EXPECT_EQ(context.window().pendingTexts(), c.pending) << c.name;
    }
    EXPECT_NE(toUtf8(JavaInstallService::NO_RUNTIME_TEXT).find("default-jre"), std::string::npos);
}

TEST_F(JavaInstallServiceTest, TheHeapIsHeldToHalfTheMemoryInStepsOf256) {
    const std::pair<long long, int> caps[] = {
        {0, INT_MAX}, {24099, 12032}, {8192, 4096}, {6000, 2816},
        {2048, 1024}, {1500, 512},    {700, 512},   {1, 512},
    };
    for (const auto& [memory, cap] : caps) {
        EXPECT_EQ(JavaInstallService::heapCap(memory), cap) << memory;
    }
    // A runtime that takes any size starts at the cap and is taken there.
    const std::string home = m_sandbox.file("jre");
    const std::string record = m_sandbox.file("record.txt");
    const std::string java = qk::test::makeFakeJavaHome(home, "record=" + record + "\n");
    m_context.window().setMode(TestWindow::Mode::THREAD);
    JavaInstallService small(&m_context, machine({}, "x86_64", 3000));
    EXPECT_EQ(small.detectXmx(toCoreString(java)), 1280);
    EXPECT_NE(qk::test::Sandbox::read(record).find("arg:-Xmx1280M\narg:-version\n"), std::string::npos);
    EXPECT_EQ(qk::test::Sandbox::read(record).find("arg:-Xmx4096M"), std::string::npos);
    // Never below the smallest size, which still has to work.
    JavaInstallService tiny(&m_context, machine({}, "x86_64", 600));
    EXPECT_EQ(tiny.detectXmx(toCoreString(java)), 512);
    qk::test::configureFakeJava(home, "max_heap_mb=400\n");
    EXPECT_EQ(tiny.detectXmx(toCoreString(java)), -1);
}
