// The window-free application context: its start-up care of the settings,
// the configuration reload, the versions, the package index and the
// single-instance signal.

#include "webtask/service/Client.h"

#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/Array.h"
#include "core/Binary.h"
#include "core/System.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/ApiStandIn.h"
#include "tests/webtask/support/ResourceStandIn.h"
#include "tests/webtask/support/SandboxPaths.h"
#include "tests/webtask/support/TestWindow.h"
#include "tests/webtask/support/VersionCases.h"
#include "webtask/util/SettingKeys.h"

namespace {

using qk::core::Array;
using qk::core::Binary;
using qk::core::String;
using qk::test::Sandbox;
using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::Client;

using TestClient = qk::test::WithTestWindow<Client>;

// Gives each test its own folders and a local account service. A Client reads and tidies its
// settings files while it is being constructed, so tests write those files first and build the
// TestClient afterwards. m_api must stay declared before m_paths, which is built from its host.
class ClientTest : public qk::test::SandboxTest {
protected:
    ClientTest()
        : m_paths(qk::test::sandboxPaths(toCoreString(m_sandbox.path()), toCoreString(m_api.host()))) {
        qk::test::makeSandboxFolders(m_paths);
    }

    std::string read(const String& path) const { return Sandbox::read(toUtf8(path)); }
    // A stand-in upgrader that writes its arguments one a line and exits
    // with the code.
    void fakeUpgrader(int code) {
        // The redirection stands after "done", so each run replaces args.txt as a whole and the
        // file shows the last run only. Arguments are quoted, which keeps one with spaces on a
        // single line.
        write(m_paths.UPGRADER_EXE, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                        m_sandbox.file("args.txt") + "'\nexit " + std::to_string(code) +
                                        "\n");
        ::chmod(toUtf8(m_paths.UPGRADER_EXE).c_str(), 0755);
    }
    std::string upgraderArguments() const { return Sandbox::read(m_sandbox.file("args.txt")); }
    void write(const String& path, const std::string& bytes) const { m_sandbox.writeAt(toUtf8(path), bytes); }

    qk::test::ApiStandIn m_api;
    const webtask::Paths m_paths;
};

// Returns true for an empty text as well, so the caller has to check the length separately.
bool isLowerHex(const std::string& text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

TEST_F(ClientTest, FirstStartCreatesTheClientSignAndLaterStartsKeepIt) {
    std::string sign;
    {
        TestClient client(m_paths);
        sign = toUtf8(client.getUserProperties().get(String(webtask::SettingKeys::CLIENT_SIGN)));
        EXPECT_EQ(sign.size(), 32u);
        EXPECT_TRUE(isLowerHex(sign)) << sign;
        EXPECT_EQ(toUtf8(client.getApiClient().sign()), sign);
    }
    EXPECT_NE(read(m_paths.USER_PROPERTIES_FILE).find("client.sign{" + sign + "}"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(toUtf8(m_paths.USER_PROPERTIES_FILE).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    TestClient again(m_paths);
    EXPECT_EQ(toUtf8(again.getUserProperties().get(String(webtask::SettingKeys::CLIENT_SIGN))), sign);
    EXPECT_EQ(toUtf8(again.getApiClient().sign()), sign);

    // The sign goes with every call.
    ASSERT_TRUE(again.getApiClient().loadConfig(nullptr));
    EXPECT_EQ(m_api.last().get("sign"), sign);
}

TEST_F(ClientTest, AGivenSignIsUsedAsItIs) {
    // This sign is neither 32 characters long nor hexadecimal, yet it is kept: a new one is not
    // made because of the format.
    write(m_paths.USER_PROPERTIES_FILE, "client.sign{my-own-sign}user.name{demo}");
    TestClient client(m_paths);
    EXPECT_EQ(toUtf8(client.getApiClient().sign()), "my-own-sign");
    EXPECT_EQ(toUtf8(client.getUserProperties().get(String(u"user.name"))), "demo");
}

TEST_F(ClientTest, AJavaPathThatNamesNoFileIsEmptied) {
    const std::string java = m_sandbox.write("jre/bin/java", "#!/bin/sh\n", 0755);
    struct Case {
        std::string value;
        std::string kept;
    };
    const std::vector<Case> cases = {
        {java, java},
        {m_sandbox.path() + "/jre/bin", ""},
        {m_sandbox.path() + "/missing/java", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        write(m_paths.PROPERTIES_FILE, "java.path{" + c.value + "}jar.path{x.jar}");
        TestClient client(m_paths);
        EXPECT_EQ(toUtf8(client.getAppProperties().get(String(webtask::SettingKeys::JAVA_PATH))), c.kept)
            << c.value;
        EXPECT_EQ(toUtf8(client.getAppProperties().get(String(u"jar.path"))), "x.jar");
        EXPECT_NE(read(m_paths.PROPERTIES_FILE).find("java.path{" + c.kept + "}"), std::string::npos);
    }
}

TEST_F(ClientTest, HeapOptionsAreCutFromTheJavaParameters) {
    struct Case {
        std::string params;
        std::string cleaned;
    };
    const std::vector<Case> cases = {
        {"-Xmx2048M -Dfoo=1 -Xmn128M", "-Dfoo=1"},
        {"-Xmx1G -Xmx2G", "-Xmx2G"},
        {"-Dfoo=1 -Xmx1G", "-Dfoo=1"},
        {"-Xmn64M", ""},
        {"  -Dfoo=1\t", "-Dfoo=1"},
        {"", ""},
        {"-Da=1 -Xmn1M -Db=2 -Xmx1G -Dc=3", "-Da=1  -Db=2  -Dc=3"},
        {"-Xmn1M -Xmn2M -Xmx3M -Xmx4M", "-Xmn2M  -Xmx4M"},
        {"-XX:+UseG1GC", "-XX:+UseG1GC"},
        {"-Dname=-Xmx -Xms1G", "-Dname= -Xms1G"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUtf8(Client::withoutHeapOptions(toCoreString(c.params))), c.cleaned) << c.params;
    }

    write(m_paths.PROPERTIES_FILE, "java.params{-Xmx2048M -Dfoo=1 -Xmn128M}");
    TestClient client(m_paths);
    EXPECT_EQ(toUtf8(client.getAppProperties().get(String(webtask::SettingKeys::JAVA_PARAMS))), "-Dfoo=1");
    EXPECT_NE(read(m_paths.PROPERTIES_FILE).find("java.params{-Dfoo=1}"), std::string::npos);

    // The settings dialog cleans again after the user typed new options.
    client.getAppProperties().set(String(webtask::SettingKeys::JAVA_PARAMS), toCoreString("-Xmn1M -Dbar=2"));
    client.cleanJavaParams();
    EXPECT_EQ(toUtf8(client.getAppProperties().get(String(webtask::SettingKeys::JAVA_PARAMS))), "-Dbar=2");
}

TEST_F(ClientTest, VersionChecksCompareTheConfigurationWithThisVersion) {
    struct Case {
        std::string newVersion;
        std::string minVersion;
        bool hasNew;
        bool belowMin;
    };
    // Set against this version (for 0.2.2: 0.2.10, 1.0, 0.2.3, 0.2.2.1 and
    // 0.2.1): fields compare as numbers, extra fields are ignored.
    const std::string current = qk::test::currentVersion();
    const std::string later = qk::test::laterVersion();
    const std::string next = qk::test::withLastField(1);
    const std::string earlier = qk::test::withLastField(-1);
    const std::string major = qk::test::nextMajorVersion();
    const std::vector<Case> cases = {
        {later, current, true, false},
        {major, next, true, true},
        {current + ".1", current + ".1", false, false},
        {"", "", false, false},
        {current, earlier, false, false},
        {major, major, true, true},
    };
    for (const Case& c : cases) {
        write(m_paths.CONFIG_FILE, "min_version{" + c.minVersion + "}new_version{" + c.newVersion + "}");
        TestClient client(m_paths);
        EXPECT_EQ(client.hasNewVersion(), c.hasNew) << c.newVersion;
        EXPECT_EQ(client.isBelowMinVersion(), c.belowMin) << c.minVersion;
    }
}

TEST_F(ClientTest, LoadConfigRewritesTheFileInKeyOrderWithoutLineBreaks) {
    write(m_paths.CONFIG_FILE, "stale{1}new_version{0.1}");
    const std::string newer = qk::test::nextMajorVersion();
    m_api.set("config",
              R"({"upgrade_url":"http://u/m.json","new_version":")" + newer + R"(","b":2,"a":"x y"})");
    TestClient client(m_paths);
    EXPECT_FALSE(client.hasNewVersion());
    String error(u"untouched");
    ASSERT_TRUE(client.loadConfig(&error));
    EXPECT_EQ(toUtf8(error), "untouched");
    EXPECT_EQ(read(m_paths.CONFIG_FILE), "a{x y}b{2}new_version{" + newer + "}upgrade_url{http://u/m.json}");
    EXPECT_TRUE(client.getConfig().get(String(u"stale")).isEmpty());
    EXPECT_EQ(toUtf8(client.getConfig().get(String(webtask::SettingKeys::UPGRADE_URL))), "http://u/m.json");
    EXPECT_TRUE(client.hasNewVersion());
}

TEST_F(ClientTest, AFailedFetchLeavesFileAndConfigurationAlone) {
    write(m_paths.CONFIG_FILE, "new_version{0.9}");
    TestClient client(m_paths);
    m_api.fail("load_config", 3, "维护中");
    String error;
    EXPECT_FALSE(client.loadConfig(&error));
    EXPECT_EQ(toUtf8(error), "维护中");
    EXPECT_EQ(read(m_paths.CONFIG_FILE), "new_version{0.9}");
    EXPECT_EQ(toUtf8(client.getConfig().get(String(webtask::SettingKeys::NEW_VERSION))), "0.9");

    m_api.merge("load_config", R"("config":"not an object")");
    EXPECT_FALSE(client.loadConfig(nullptr));
    EXPECT_EQ(read(m_paths.CONFIG_FILE), "new_version{0.9}");
}

TEST_F(ClientTest, AnUnwritableConfigFileKeepsTheFetchedValuesAndSaysSo) {
    // A folder where the file should be: the write fails even for root.
    ASSERT_EQ(::mkdir(toUtf8(m_paths.CONFIG_FILE).c_str(), 0755), 0);
    m_api.set("config", R"({"rc_servers_url":"http://r/servers/","min_version":")" +
                            qk::test::nextMajorVersion() + R"("})");
    TestClient client(m_paths);
    String error;
    EXPECT_FALSE(client.loadConfig(&error));
    EXPECT_EQ(toUtf8(error), "配置文件保存失败：" + toUtf8(m_paths.CONFIG_FILE));
    EXPECT_EQ(toUtf8(client.getConfig().get(String(webtask::SettingKeys::RC_SERVERS_URL))),
              "http://r/servers/");
    EXPECT_TRUE(client.isBelowMinVersion());
}

TEST_F(ClientTest, ThePackageIndexGivesOneNamePerLineWithoutItsExtension) {
    struct Case {
        std::string body;
        std::vector<std::string> names;
    };
    // The text loses a leading byte order mark and outer white space, then is split at CRLF; a
    // lone LF does not split. An entry without an extension, such as "b", and a blank line in the
    // middle give an empty name instead of being left out, so positions in the list still match
    // the lines. Text that is blank altogether gives an empty list.
    const std::vector<Case> cases = {
        {"a.zip\r\nb\r\nc.d.zip", {"a", "", "c.d"}},
        {"\xEF\xBB\xBF[生存]原版1.8.zip\r\n[插件]水桶.zip\r\n", {"[生存]原版1.8", "[插件]水桶"}},
        {"  a.zip\r\n\r\nb.zip \r\n\r\n", {"a", "", "b"}},
        {"a.zip\nb.zip", {"a.zip\nb"}},
        {"", {}},
        {" \r\n ", {}},
    };
    for (const Case& c : cases) {
        Array<String> names;
        // An old entry shows that the list is replaced and not added to, even when the index is
        // empty.
        names.append(String(u"old"));
        // The length is given explicitly, so the text is taken by size and not up to a terminating
        // zero.
        Client::parseResourceIndex(Binary(c.body.data(), static_cast<int>(c.body.size())), &names);
        EXPECT_EQ(qk::test::toUtf8List(names), c.names) << c.body;
    }
    // A null list must be accepted without a crash.
    Client::parseResourceIndex(Binary("a.zip"), nullptr);
}

TEST_F(ClientTest, ResourceServersComeFromTheIndexOnTheResourceServer) {
    m_sandbox.write("www/servers/index.txt", "[生存]原版1.8.zip\r\nb\r\nc.d.zip\r\n");
    qk::test::ResourceStandIn resources(m_sandbox.file("www"));
    ASSERT_GT(resources.port(), 0);
    TestClient client(m_paths);
    client.getConfig().set(String(webtask::SettingKeys::RC_SERVERS_URL),
                           toCoreString(resources.url("/servers/")));
    Array<String> names;
    names.append(String(u"old"));
    ASSERT_TRUE(client.loadResourceServers(&names));
    EXPECT_EQ(qk::test::toUtf8List(names), (std::vector<std::string>{"[生存]原版1.8", "", "c.d"}));
    EXPECT_FALSE(client.loadResourceServers(nullptr));

    // A failed fetch leaves the list as it was.
    resources.status("/servers/index.txt", 1, 404);
    EXPECT_FALSE(client.loadResourceServers(&names));
    EXPECT_EQ(names.count(), 3);
    EXPECT_EQ(resources.requests("/servers/index.txt"), 2);
}

// The update check and the upgrade start run the upgrader with the
// configured manifest; a stand-in upgrader notes its arguments.
TEST_F(ClientTest, CheckUpgradeAsksTheUpgrader) {
    TestClient client(m_paths);
    client.getConfig().set(String(webtask::SettingKeys::UPGRADE_URL),
                           String(u"http://rc.example/up/manifest.json"));
    fakeUpgrader(102);
    bool available = false;
    String error(u"untouched");
    ASSERT_TRUE(client.checkUpgrade(&available, &error));
    EXPECT_TRUE(available);
    EXPECT_EQ(toUtf8(error), "untouched");
    EXPECT_EQ(upgraderArguments(), "-action=compare\n-color=#617f48\n-caption=检查更新\n"
                                   "-url=http://rc.example/up/manifest.json\n-dir=\n-compare=\n");
    EXPECT_EQ(client.window().pendingTexts(), std::vector<std::string>{"检查更新"});

    fakeUpgrader(0);
    ASSERT_TRUE(client.checkUpgrade(&available, nullptr));
    EXPECT_FALSE(available);

    fakeUpgrader(4);
    EXPECT_FALSE(client.checkUpgrade(&available, &error));
    EXPECT_EQ(toUtf8(error), "检测进程返回错误代码：4");
    EXPECT_FALSE(client.checkUpgrade(&available, nullptr));
}

TEST_F(ClientTest, LaunchUpgradeStartsTheUpgraderWithoutWaiting) {
    TestClient client(m_paths);
    client.getConfig().set(String(webtask::SettingKeys::UPGRADE_URL),
                           String(u"http://rc.example/up/manifest.json"));
    fakeUpgrader(0);
    client.launchUpgrade();
    ASSERT_TRUE(
        qk::test::waitFor([&] { return upgraderArguments().find("-retry=99\n") != std::string::npos; }));
    EXPECT_EQ(upgraderArguments(), "-action=upgrade\n-color=#617f48\n-caption=应用升级\n"
                                   "-url=http://rc.example/up/manifest.json\n-dir=\n-compare=\n-run=" +
                                       toUtf8(qk::core::System::applicationPath()) +
                                       "\n-thread=10\n-retry=99\n");
    EXPECT_EQ(client.window().pendingTexts(), std::vector<std::string>{"应用升级"});
}

TEST_F(ClientTest, TheContextServesItsOwnPathsAndFiles) {
    TestClient client(m_paths);
    // The calls go through the interface on purpose, as this is how code that knows only IContext
    // gets its paths, settings and API client.
    webtask::IContext& context = client;
    EXPECT_EQ(context.getPaths().SERVER_DIR, m_paths.SERVER_DIR);
    EXPECT_EQ(context.getConfig().path(), m_paths.CONFIG_FILE);
    EXPECT_EQ(context.getAppProperties().path(), m_paths.PROPERTIES_FILE);
    EXPECT_EQ(context.getUserProperties().path(), m_paths.USER_PROPERTIES_FILE);
    EXPECT_EQ(toUtf8(context.getThemeColor()), "#617f48");
    ASSERT_TRUE(context.getApiClient().login(toCoreString("demo"), toCoreString("demo123"), nullptr));
    EXPECT_EQ(m_api.sessions(), 1);
}

} // namespace
