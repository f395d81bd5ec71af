#include "webtask/service/McServerLaunchService.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Strings.h"
#include "tests/support/CorePrinters.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/FakeJava.h"
#include "tests/webtask/support/TestContext.h"
#include "util/Properties.h"
#include "webtask/service/JavaInstallService.h"
#include "webtask/service/McServerLauncher.h"
#include "webtask/util/Paths.h"
#include "webtask/util/UtilService.h"

using qk::core::Array;
using qk::core::String;
using qk::test::TestContext;
using qk::test::TestWindow;
using qk::test::toCoreString;
using qk::test::toUtf8;
using qk::test::toUtf8List;
using webtask::McServerLauncher;
using webtask::McServerLaunchService;

namespace {

const char* const READY = "For help, type";

class McServerLaunchServiceTest : public qk::test::SandboxTest {
protected:
    // m_sandbox belongs to the base class and so exists before m_context asks it for a path.
    McServerLaunchServiceTest() : m_context(m_sandbox.file("app")), m_launcher(u"") {}

    void SetUp() override {
        m_record = m_sandbox.file("record.txt");
        // settings() reads m_record, so the record path has to be set before this call.
        m_java = qk::test::makeFakeJavaHome(m_sandbox.file("jre"), settings(""));
        set(u"java.path", m_java);
    }

    // The extra settings come last and bring their own line feeds, as in "max_heap_mb=1100\n".
    std::string settings(const std::string& more) const { return "record=" + m_record + "\nport=0\n" + more; }
    void set(const char16_t* key, const std::string& value) {
        // A fatal assertion in a helper leaves only the helper: the failure is recorded, but the
        // calling test goes on.
        ASSERT_TRUE(m_context.getAppProperties().set(key, toCoreString(value)));
    }
    std::string get(const char16_t* key) { return toUtf8(m_context.getAppProperties().get(key)); }
    std::string serverDir() { return toUtf8(m_context.getPaths().SERVER_DIR); }
    std::string jar(const std::string& name) { return m_sandbox.writeAt(serverDir() + "/" + name, "jar"); }

    // The arguments of the last start the fake runtime recorded (argument
    // lines, then the folder line), and its folder.
    std::vector<std::string> lastRun(std::string* cwd = nullptr) {
        // Only text ended by a line feed becomes a line, so a line still being written is left
        // out.
        std::vector<std::string> lines;
        const std::string text = qk::test::Sandbox::read(m_record);
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
            lines.push_back(text.substr(at, end - at));
        }
        // Searches backwards for the last "cwd:" line. Afterwards folder is that line's index plus
        // one, and 0 means no run has been recorded.
        size_t folder = lines.size();
        while (folder > 0 && lines[folder - 1].rfind("cwd:", 0) != 0) {
            --folder;
        }
        std::vector<std::string> args;
        if (folder == 0) {
            return args;
        }
        // The prefixes "cwd:" and "arg:" are both four characters long, hence substr(4) here and
        // below.
        if (cwd != nullptr) {
            *cwd = lines[folder - 1].substr(4);
        }
        // Walks back over the "arg:" lines just before the folder line and stops at whatever an
        // earlier run left. With arg:a, cwd:x, arg:b, arg:c, cwd:y, folder is 5 and first ends at
        // 2, so the result is b and c.
        size_t first = folder - 1;
        while (first > 0 && lines[first - 1].rfind("arg:", 0) == 0) {
            --first;
        }
        for (size_t i = first; i + 1 < folder; ++i) {
            args.push_back(lines[i].substr(4));
        }
        return args;
    }

    bool waitForReady() {
        return qk::test::waitFor([&] {
            for (String line = m_launcher.readLine(); !line.isEmpty(); line = m_launcher.readLine()) {
                if (toUtf8(line).find(READY) != std::string::npos) {
                    return true;
                }
            }
            return false;
        });
    }

    TestContext m_context;
    // Declared after m_context and therefore destroyed before it; the launcher's destructor ends a
    // server that a test left running.
    McServerLauncher m_launcher;
    std::string m_record;
    std::string m_java;
};

} // namespace

// The prefix exists twice: as text for display and as a list for the process. The text keeps
// quotes and double blanks as the user typed them, while in the list -Dname="a b" becomes the
// single argument -Dname=a b and a double blank adds no empty argument. -Dlog4j.skipJansi=true
// appears only where the user gave no options.
TEST_F(McServerLaunchServiceTest, ThePrefixPutsTheHeapOptionsAfterTheUsersOwn) {
    struct Case {
        const char* params;
        int xmn;
        int xmx;
        bool confirm;
        const char* text;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"",
         128,
         1024,
         false,
         "\"/j/bin/java\"  -Dlog4j.skipJansi=true -Xmn128M -Xmx1024M ",
         {"/j/bin/java", "-Dlog4j.skipJansi=true", "-Xmn128M", "-Xmx1024M"}},
        {"-Xms512M",
         128,
         2048,
         false,
         "\"/j/bin/java\" -Xms512M -Xmn128M -Xmx2048M ",
         {"/j/bin/java", "-Xms512M", "-Xmn128M", "-Xmx2048M"}},
        {"",
         256,
         4096,
         true,
         "\"/j/bin/java\"  -Dlog4j.skipJansi=true -Xmn256M -Xmx4096M -Dfml.queryResult=confirm ",
         {"/j/bin/java", "-Dlog4j.skipJansi=true", "-Xmn256M", "-Xmx4096M", "-Dfml.queryResult=confirm"}},
        {"-Dname=\"a b\"  -XX:+UseG1GC",
         128,
         512,
         false,
         "\"/j/bin/java\" -Dname=\"a b\"  -XX:+UseG1GC -Xmn128M -Xmx512M ",
         {"/j/bin/java", "-Dname=a b", "-XX:+UseG1GC", "-Xmn128M", "-Xmx512M"}},
    };
    for (const Case& c : cases) {
        const McServerLaunchService::CommandPrefix prefix = McServerLaunchService::commandPrefix(
            u"/j/bin/java", toCoreString(c.params), c.xmn, c.xmx, c.confirm);
        // The comparison is exact, down to the blank that ends the text.
        EXPECT_EQ(toUtf8(prefix.text), c.text);
        EXPECT_EQ(toUtf8List(prefix.arguments), c.arguments) << c.text;
    }
    // A program path with blanks or quotes stays one argument.
    const McServerLaunchService::CommandPrefix odd =
        McServerLaunchService::commandPrefix(u"/opt/my \"jre\"/bin/java", u"", 128, 512, false);
    EXPECT_EQ(toUtf8(odd.arguments[0]), "/opt/my \"jre\"/bin/java");
}

TEST_F(McServerLaunchServiceTest, AStartRunsTheJarOfTheServerFolderWithTheSettings) {
    jar("server.jar");
    set(u"jar.path", "server.jar");
    set(u"jar.params", "--universe worlds");
    set(u"java.params.xmx", "2048");
    // java.params.xmn is left unset, and the run below still gets -Xmn128M.
    McServerLaunchService service(&m_context);
    ASSERT_TRUE(service.start(&m_launcher)) << toUtf8(service.error());
    EXPECT_EQ(service.error(), String());
    ASSERT_TRUE(waitForReady());
    std::string cwd;
    // jar.params is split at its blank, so "--universe worlds" arrives as two arguments behind
    // nogui.
    EXPECT_EQ(lastRun(&cwd),
              (std::vector<std::string>{"-Dlog4j.skipJansi=true", "-Xmn128M", "-Xmx2048M", "-jar",
                                        serverDir() + "/server.jar", "nogui", "--universe", "worlds"}));
    EXPECT_EQ(cwd, serverDir());
    // The setting holds the prefix alone, without the jar part, and equals what the launcher was
    // given.
    EXPECT_EQ(get(u"java.debug_log"), "\"" + m_java + "\"  -Dlog4j.skipJansi=true -Xmn128M -Xmx2048M ");
    EXPECT_EQ(toUtf8(m_launcher.commandPrefix()), get(u"java.debug_log"));
    // No heap probe ran: the only run is the server.
    EXPECT_EQ(qk::test::Sandbox::read(m_record).find("arg:-version"), std::string::npos);
    EXPECT_TRUE(m_context.window().messages().empty());
}

// Wherever the program was started, a jar named without a folder is the
// server folder's, and the server runs there.
TEST_F(McServerLaunchServiceTest, AJarNamedWithoutAFolderIsTheServerFoldersNeverTheCurrentFolders) {
    jar("server.jar");
    const std::string elsewhere = m_sandbox.write("started here/server.jar", "another jar");
    m_sandbox.write("started here/sub/server.jar", "another jar");
    jar("sub/server.jar");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(elsewhere).parent_path());
    set(u"java.params.xmx", "1024");
    for (const std::string& setting : {std::string("server.jar"), std::string("sub/server.jar")}) {
        set(u"jar.path", setting);
        McServerLaunchService service(&m_context);
        EXPECT_EQ(toUtf8(service.configuredJar()), serverDir() + "/" + setting);
    }
    set(u"jar.path", "server.jar");
    McServerLaunchService service(&m_context);
    const bool started = service.start(&m_launcher);
    std::filesystem::current_path(before);
    ASSERT_TRUE(started) << toUtf8(service.error());
    ASSERT_TRUE(waitForReady());
    std::string cwd;
    EXPECT_EQ(lastRun(&cwd)[3], "-jar");
    EXPECT_EQ(lastRun()[4], serverDir() + "/server.jar");
    EXPECT_EQ(cwd, serverDir());
    // Only in the current folder: no jar.
    std::filesystem::remove(serverDir() + "/server.jar");
    std::filesystem::current_path(std::filesystem::path(elsewhere).parent_path());
    const String missing = service.configuredJar();
    std::filesystem::current_path(before);
    EXPECT_EQ(missing, String());
}

TEST_F(McServerLaunchServiceTest, StartingWhileTheServerRunsChangesNothing) {
    jar("server.jar");
    set(u"java.params.xmx", "1024");
    set(u"jar.path", "server.jar");
    McServerLaunchService service(&m_context);
    ASSERT_TRUE(service.start(&m_launcher));
    const int pid = m_launcher.pid();
    // The heap setting changes after this copy is taken, so a refused start that still rebuilt the
    // prefix would show up as a different log.
    const std::string log = get(u"java.debug_log");
    set(u"java.params.xmx", "512");
    EXPECT_FALSE(service.start(&m_launcher));
    EXPECT_EQ(toUtf8(service.error()), "服务器已经处于运行状态。");
    EXPECT_EQ(m_launcher.pid(), pid);
    EXPECT_EQ(get(u"java.debug_log"), log);
    // A null launcher fails with an empty error, which also shows that the message of the previous
    // call is not kept.
    EXPECT_FALSE(service.start(nullptr));
    EXPECT_EQ(service.error(), String());
}

TEST_F(McServerLaunchServiceTest, AMissingJarIsRepairedOnlyWhenTheUserAgrees) {
    // Both jars could serve as the repair; the question offers the forge one.
    jar("forge-1.7.10.jar");
    jar("minecraft_server.1.7.10.jar");
    set(u"jar.path", m_sandbox.file("gone.jar"));
    set(u"java.params.xmx", "1024");

    // The refusal is checked first because the agreement below rewrites jar.path, and no question
    // would then be needed.
    m_context.window().setAnswer(false);
    McServerLaunchService refused(&m_context);
    EXPECT_FALSE(refused.start(&m_launcher));
    EXPECT_EQ(toUtf8(refused.error()), "JAR核心未找到，请先安装或指定。");
    ASSERT_EQ(m_context.window().messages().size(), 1u);
    EXPECT_EQ(m_context.window().messages()[0].kind, "question");
    EXPECT_EQ(m_context.window().messages()[0].title, "询问");
    EXPECT_EQ(m_context.window().messages()[0].text,
              "当前设定的JAR核心无效！\r\n\r\n是否修正为：forge-1.7.10.jar？");
    EXPECT_EQ(get(u"jar.path"), m_sandbox.file("gone.jar"));
    EXPECT_FALSE(m_launcher.isRunning());

    m_context.window().setAnswer(true);
    McServerLaunchService agreed(&m_context);
    ASSERT_TRUE(agreed.start(&m_launcher));
    // A jar in the server folder is stored by its bare name, not by its full path.
    EXPECT_EQ(get(u"jar.path"), "forge-1.7.10.jar");
    ASSERT_TRUE(waitForReady());
    // Index 4 is the jar path: the log4j option, -Xmn, -Xmx and -jar come before it.
    EXPECT_EQ(lastRun()[4], serverDir() + "/forge-1.7.10.jar");
}

TEST_F(McServerLaunchServiceTest, TheQuestionComesAlsoWhenNoJarWasEverSet) {
    jar("minecraft_server.1.8.jar");
    set(u"java.params.xmx", "1024");
    McServerLaunchService service(&m_context);
    // No answer is set here, so the test window's default reply has to count as agreement for the
    // jar to be returned.
    EXPECT_EQ(toUtf8(service.resolveJar()), serverDir() + "/minecraft_server.1.8.jar");
    EXPECT_EQ(m_context.window().messages().size(), 1u);
    // Now configured: no question the second time.
    EXPECT_EQ(toUtf8(service.configuredJar()), serverDir() + "/minecraft_server.1.8.jar");
    EXPECT_EQ(toUtf8(service.resolveJar()), serverDir() + "/minecraft_server.1.8.jar");
    // Still one message after both calls, so neither of them asked again.
    EXPECT_EQ(m_context.window().messages().size(), 1u);
}

TEST_F(McServerLaunchServiceTest, WithoutAnyJarTheStartFails) {
    McServerLaunchService service(&m_context);
    // No heap size is set either, yet the jar's error is the one reported. With no jar to offer
    // there is also no question.
    EXPECT_FALSE(service.start(&m_launcher));
    EXPECT_EQ(toUtf8(service.error()), "JAR核心未找到，请先安装或指定。");
    EXPECT_TRUE(m_context.window().messages().empty());
    set(u"jar.path", "missing.jar");
    EXPECT_EQ(service.configuredJar(), String());
    const std::string outside = m_sandbox.write("elsewhere/my.jar", "jar");
    set(u"jar.path", outside);
    // A full path outside the server folder is used as it stands, while the relative name of a
    // missing file gave an empty result.
    EXPECT_EQ(toUtf8(service.configuredJar()), outside);
}

TEST_F(McServerLaunchServiceTest, WithoutAHeapSettingTheProbeDecidesForThisStartOnly) {
    // Rewrites the settings of the runtime made in SetUp, so its largest heap is 1100 MB from here
    // on.
    qk::test::configureFakeJava(m_sandbox.file("jre"), settings("max_heap_mb=1100\n"));
    jar("server.jar");
    set(u"jar.path", "server.jar");
    set(u"java.params", "-Xms512M");
    set(u"java.params.xmn", "abc");
    set(u"console.auto_confirm", "TRUE");
    m_context.window().setMode(TestWindow::Mode::THREAD);
    McServerLaunchService service(&m_context);
    ASSERT_TRUE(service.start(&m_launcher)) << toUtf8(service.error());
    ASSERT_TRUE(waitForReady());
    // Steps of 128 MB from 4096 or 1536: the first at or below 1100.
    const int xmx = 1024;
    // 1152 is above 1100 and the next step, 1024, fits: 4096 - 24 * 128 and 1536 - 4 * 128 both
    // land there. The unusable xmn "abc" gives 128, and "TRUE" in capitals still switches the
    // confirm option on. lastRun looks only at the newest run, so runs of the probe do not disturb
    // it.
    EXPECT_EQ(lastRun(), (std::vector<std::string>{"-Xms512M", "-Xmn128M", "-Xmx" + std::to_string(xmx) + "M",
                                                   "-Dfml.queryResult=confirm", "-jar",
                                                   serverDir() + "/server.jar", "nogui"}));
    // The probed size is not written back to the settings.
    EXPECT_EQ(get(u"java.params.xmx"), "");
    EXPECT_EQ(m_context.window().pendingTexts(), std::vector<std::string>{""});
}

TEST_F(McServerLaunchServiceTest, AFailedHeapProbeStopsTheStart) {
    // 100 MB is less than a single 128 MB step, so the probe finds no size that works.
    qk::test::configureFakeJava(m_sandbox.file("jre"), settings("max_heap_mb=100\n"));
    jar("server.jar");
    set(u"jar.path", "server.jar");
    McServerLaunchService service(&m_context);
    EXPECT_FALSE(service.start(&m_launcher));
    EXPECT_EQ(toUtf8(service.error()),
              "未能自动检测出JAVA的最大内存数值，请在主菜单进入【设置】界面手工填写。");
    EXPECT_FALSE(m_launcher.isRunning());
}

TEST_F(McServerLaunchServiceTest, AProgramThatDoesNotStartIsAFailedStart) {
    // Mode 0644 has no execute bit and the content is no program. The heap size is set below so
    // that the failure comes from the launch and not from the probe.
    const std::string broken = m_sandbox.write("broken/bin/java", "not a program", 0644);
    set(u"java.path", broken);
    set(u"java.params.xmx", "1024");
    jar("server.jar");
    set(u"jar.path", "server.jar");
    McServerLaunchService service(&m_context);
    EXPECT_FALSE(service.start(&m_launcher));
    EXPECT_EQ(toUtf8(service.error()), "启动失败");
    EXPECT_FALSE(m_launcher.isRunning());
}

// With no runtime at all, a PC downloads one (and here fails to, with no
// upgrader beside the program) and another machine says what to install.
TEST_F(McServerLaunchServiceTest, WithoutARuntimeTheJavaServicesErrorIsPassedOn) {
    set(u"java.path", "");
    jar("server.jar");
    set(u"jar.path", "server.jar");
    const std::string failed = "激活JAVA环境失败，请检查网络和系统环境。\r\n";
    const std::pair<const char*, std::string> cases[] = {
        {"x86_64", failed + "下载进程启动失败！"},
        {"aarch64", failed + toUtf8(webtask::JavaInstallService::NO_RUNTIME_TEXT)},
    };
    for (const auto& [architecture, error] : cases) {
        webtask::JavaInstallService::Machine machine = webtask::JavaInstallService::Machine::current();
        machine.systemHomes = [] { return Array<String>(); };
        machine.architecture = architecture;
        McServerLaunchService service(&m_context, machine);
        EXPECT_FALSE(service.start(&m_launcher));
        EXPECT_EQ(toUtf8(service.error()), error) << architecture;
        EXPECT_FALSE(m_launcher.isRunning());
    }
}
