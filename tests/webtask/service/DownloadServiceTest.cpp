// The upgrader driver: its command lines, the list file, the refresh of the
// upgrader, the exit-code tables (against a stand-in upgrader script), the
// plain GETs (against the resource stand-in) and a batch download through
// the real Upgrader program.

#include "webtask/service/DownloadService.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/Assert.h"
#include "core/Binary.h"
#include "net/URL.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/ResourceStandIn.h"
#include "tests/webtask/support/TestContext.h"
#include "tests/webtask/support/UpgraderProgram.h"
#include "webtask/util/Paths.h"

namespace {

using qk::core::Array;
using qk::core::Binary;
using qk::core::String;
using qk::net::URL;
using qk::test::Sandbox;
using qk::test::TestContext;
using qk::test::toBytes;
using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::DownloadService;
using FileItem = webtask::DownloadService::FileItem;

// Null when the program was not built. Only the batch test at the end needs it, and that test
// skips itself in this case.
const char* const UPGRADER = qk::test::upgraderProgram();

// Splits at newlines. Empty lines are kept but a final newline adds no extra entry, so "a\n\nb\n"
// gives "a", "" and "b". Text after the last newline is kept as a line too.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            nl = text.size();
        }
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

std::vector<std::string> utf8List(const Array<String>& list) {
    return qk::test::toUtf8List(list);
}

class DownloadServiceTest : public qk::test::SandboxTest {
protected:
    // The sandbox belongs to the base class and so exists before the context is built on its "app"
    // folder. Files written under "app/" are therefore the ones the service sees through paths().
    DownloadServiceTest() : m_context(m_sandbox.file("app")) {}

    const webtask::Paths& paths() { return m_context.getPaths(); }
    std::string exe() { return toUtf8(paths().UPGRADER_EXE); }
    std::string package() { return toUtf8(paths().UPGRADER_PACKAGE); }
    std::string argsFile() const { return m_sandbox.file("args.txt"); }
    bool exists(const std::string& path) const { return access(path.c_str(), F_OK) == 0; }

    // A stand-in upgrader: writes its arguments one a line, then sleeps and
    // exits as told. It lets go of the output it was given first, which may
    // be the test's own, so that nobody waits for its sleep.
    void fakeUpgrader(int code, double sleepSeconds = 0, const std::string& at = "") {
        const std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                   argsFile() + "'\nexec >/dev/null 2>&1\nsleep " +
                                   std::to_string(sleepSeconds) + "\nexit " + std::to_string(code) + "\n";
        m_sandbox.write((at.empty() ? "app/Upgrader" : at), script, 0755);
    }
    std::vector<std::string> seenArguments() const { return lines(Sandbox::read(argsFile())); }
    ino_t inode(const std::string& path) const {
        struct stat info = {};
        return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    }
    unsigned mode(const std::string& path) const {
        struct stat info = {};
        return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }

    TestContext m_context;
};

const URL MANIFEST(u"http://rc.example:8080/up/manifest.json?v=2");

TEST_F(DownloadServiceTest, CommandLinesAsTheUpgraderGetsThemAndAsText) {
    DownloadService service(&m_context);
    const std::string program = exe();
    // The caption holds its own double quotes. They pass through unchanged in the argument list
    // and also in the text form, which wraps values in quotes without escaping what is inside.
    const std::string caption = "检查 \"更新\"";
    // The list is what the process receives: one raw string per argument, the program first. The
    // empty last parameter still yields "-compare=", so an option is not dropped for lack of a
    // value.
    const Array<String> compare =
        service.compareArguments(toCoreString(caption), MANIFEST, String(u"/opt/z dir"), String());
    EXPECT_EQ(utf8List(compare), (std::vector<std::string>{program, "-action=compare", "-color=#617f48",
                                                           "-caption=检查 \"更新\"",
                                                           "-url=http://rc.example:8080/up/manifest.json?v=2",
                                                           "-dir=/opt/z dir", "-compare="}));
    // The text form has two spaces after the program and quotes only some values: -action, -thread
    // and -retry stay bare.
    EXPECT_EQ(toUtf8(DownloadService::commandText(compare)),
              "\"" + program +
                  "\"  -action=compare -color=\"#617f48\" -caption=\"检查 \"更新\"\" "
                  "-url=\"http://rc.example:8080/up/manifest.json?v=2\" -dir=\"/opt/z dir\" -compare=\"\"");

    // An upgrade carries the same options as a compare, then adds the program to run and the
    // thread and retry settings.
    const Array<String> upgrade =
        service.upgradeArguments(String(u"应用升级"), MANIFEST, String(), String(), String(u"/opt/z/ZOLV"));
    EXPECT_EQ(utf8List(upgrade),
              (std::vector<std::string>{program, "-action=upgrade", "-color=#617f48", "-caption=应用升级",
                                        "-url=http://rc.example:8080/up/manifest.json?v=2", "-dir=",
                                        "-compare=", "-run=/opt/z/ZOLV", "-thread=10", "-retry=99"}));
    EXPECT_EQ(toUtf8(DownloadService::commandText(upgrade)),
              "\"" + program +
                  "\"  -action=upgrade -color=\"#617f48\" -caption=\"应用升级\" "
                  "-url=\"http://rc.example:8080/up/manifest.json?v=2\" -dir=\"\" -compare=\"\" "
                  "-run=\"/opt/z/ZOLV\" -thread=10 -retry=99");

    // A download has no -url or -dir. The files to fetch travel in the list file, whose path is
    // the only link between the two.
    const Array<String> download = service.downloadArguments(String(u"下载"));
    const std::string list = toUtf8(paths().DOWNLOAD_LIST_FILE);
    EXPECT_EQ(utf8List(download),
              (std::vector<std::string>{program, "-action=download", "-color=#617f48", "-caption=下载",
                                        "-list-file=" + list, "-thread=10", "-retry=99"}));
    EXPECT_EQ(toUtf8(DownloadService::commandText(download)),
              "\"" + program + "\"  -action=download -color=\"#617f48\" -caption=\"下载\" -list-file=\"" +
                  list + "\" -thread=10 -retry=99");
}

TEST_F(DownloadServiceTest, ListFileIsPrettyJsonWithKeysInOrder) {
    Array<FileItem> list;
    // The URL has brackets, Chinese characters, a query and a fragment. All of them must reach the
    // list file as written, without percent-encoding and without losing "#top".
    list.append(
        FileItem{String(), URL(u"http://rc.example/s/[原版]1.8.zip?x=1#top"), String(u"/srv/a b.zip")});
    list.append(FileItem{String(u"jre"), URL(u"http://10.0.0.1:81/jre8_x64.zip"), String(u"/tmp/jre.zip")});
    // Lines end in CRLF, indents are tabs, and the keys stand as name, save_file, url, which
    // differs from the order in which FileItem is filled. An empty name is still written.
    EXPECT_EQ(toUtf8(DownloadService::listText(list)),
              "[\r\n\t{\r\n\t\t\"name\":\"\",\r\n\t\t\"save_file\":\"/srv/a "
              "b.zip\",\r\n\t\t\"url\":\"http://rc.example/"
              "s/[原版]1.8.zip?x=1#top\"\r\n\t},\r\n\t{\r\n\t\t\"name\":\"jre\",\r\n\t\t\"save_file\":\"/tmp/"
              "jre.zip\","
              "\r\n\t\t\"url\":\"http://10.0.0.1:81/jre8_x64.zip\"\r\n\t}\r\n]");
    // An empty list is still a valid array, with a line break between its brackets.
    EXPECT_EQ(toUtf8(DownloadService::listText(Array<FileItem>())), "[\r\n]");
}

TEST_F(DownloadServiceTest, LaunchDownloadWritesTheListAndStartsTheUpgrader) {
    fakeUpgrader(0);
    Array<FileItem> list;
    list.append(FileItem{String(), URL(u"http://rc.example/a.zip"), String(u"/srv/a.zip")});
    list.append(FileItem{String(), URL(u"http://rc.example/b.zip"), String(u"/srv/b.zip")});
    DownloadService service(&m_context);
    ASSERT_TRUE(service.launchDownload(String(u"下载服务端"), list)) << toUtf8(service.error());
    // The list file is still there after the run, so it can be compared with what listText gives
    // for the same items.
    EXPECT_EQ(Sandbox::read(toUtf8(paths().DOWNLOAD_LIST_FILE)), toUtf8(DownloadService::listText(list)));
    // The upgrader got the list as one argument each, the program first.
    std::vector<std::string> expected = utf8List(service.downloadArguments(String(u"下载服务端")));
    // The script records only what follows its own name, so the program is taken off the expected
    // list before comparing.
    expected.erase(expected.begin());
    EXPECT_EQ(seenArguments(), expected);
    // The caption doubles as the text shown in the window while the upgrader runs.
    EXPECT_EQ(m_context.window().pendingTexts(), std::vector<std::string>{"下载服务端"});
}

// The exit codes of the three runs, as the driver tells them apart.
TEST_F(DownloadServiceTest, ExitCodeTables) {
    struct Case {
        const char* operation;
        int code;
        bool result;
        const char* error;
    };
    // The same code reads differently by operation. 102 is a success for compare, meaning an
    // upgrade is available, but an error for the other two. 2 means cancelled for upgrade and
    // download, but is a plain error code for compare.
    const std::vector<Case> cases = {
        {"compare", 0, true, ""},
        {"compare", 102, true, ""},
        {"compare", 2, false, "检测进程返回错误代码：2"},
        {"compare", 1, false, "检测进程返回错误代码：1"},
        {"compare", 4, false, "检测进程返回错误代码：4"},
        {"upgrade", 0, true, ""},
        {"upgrade", 2, false, "已取消更新"},
        {"upgrade", 5, false, "更新进程返回错误代码：5"},
        {"upgrade", 102, false, "更新进程返回错误代码：102"},
        {"download", 0, true, ""},
        {"download", 2, false, "已取消下载"},
        {"download", 4, false, "下载进程返回错误代码：4"},
        {"download", 102, false, "下载进程返回错误代码：102"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.code));
        fakeUpgrader(c.code);
        // A new service for each case, so error() cannot hold a message from the case before.
        DownloadService service(&m_context);
        bool result = false;
        // Starts as true so that compare with code 0 has to write false. Left untouched, it would
        // fail the check below.
        bool available = true;
        const std::string op = c.operation;
        if (op == "compare") {
            result = service.compareUpgrade(String(u"检查更新"), MANIFEST, String(), String(), &available);
            if (result) {
                // Checked only on success; after a failed compare this test expects nothing of the
                // value.
                EXPECT_EQ(available, c.code == 102);
            }
        } else if (op == "upgrade") {
            // The final true makes the call wait for the upgrader. Without waiting the exit code
            // would not be known and the failing rows could not be told apart.
            result =
                service.launchUpgrade(String(u"应用升级"), MANIFEST, String(), String(), String(u"/z"), true);
        } else {
            result = service.launchDownload(String(u"下载"), Array<FileItem>());
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(toUtf8(service.error()), c.error);
        // The script rewrote its argument file in this round, so the first line proves that this
        // operation ran.
        EXPECT_EQ(seenArguments().at(0), "-action=" + op);
    }
}

TEST_F(DownloadServiceTest, UpgraderThatDoesNotStart) {
    DownloadService service(&m_context);
    bool available = false;
    EXPECT_FALSE(service.compareUpgrade(String(u"检查更新"), MANIFEST, String(), String(), &available));
    EXPECT_EQ(toUtf8(service.error()), "检测进程启动失败！");
    // A start that fails is reported even when the caller does not wait for the upgrader to
    // finish.
    EXPECT_FALSE(service.launchUpgrade(String(u"应用升级"), MANIFEST, String(), String(), String(), false));
    EXPECT_EQ(toUtf8(service.error()), "更新进程启动失败！");
    EXPECT_FALSE(service.launchDownload(String(u"下载"), Array<FileItem>()));
    EXPECT_EQ(toUtf8(service.error()), "下载进程启动失败！");
    // A null answer is refused before anything runs.
    fakeUpgrader(0);
    EXPECT_FALSE(service.compareUpgrade(String(u"检查更新"), MANIFEST, String(), String(), nullptr));
    // The script writes this file as its first act, so its absence shows that the upgrader never
    // ran.
    EXPECT_FALSE(exists(argsFile()));
}

// A list file that cannot be written is reported like a failed start, and
// the upgrader is not run with a stale list.
TEST_F(DownloadServiceTest, ListFileThatCannotBeWrittenIsAFailedStart) {
    fakeUpgrader(0);
    // Writing a file below this path turns download_list.json itself into a folder, so it cannot
    // be opened for writing.
    m_sandbox.write("app/temp/download_list.json/blocker", "a folder where the list file should be");
    DownloadService service(&m_context);
    EXPECT_FALSE(service.launchDownload(String(u"下载"), Array<FileItem>()));
    EXPECT_EQ(toUtf8(service.error()), "下载进程启动失败！");
    EXPECT_FALSE(exists(argsFile()));
    // The list is written before the window is asked to show anything, so a failure at that step
    // leaves no pending text behind.
    EXPECT_TRUE(m_context.window().pendingTexts().empty());
}

TEST_F(DownloadServiceTest, UpgradeWithoutWaitingReturnsWhileTheUpgraderRuns) {
    fakeUpgrader(3, 30);
    DownloadService service(&m_context);
    const std::string dir = m_sandbox.file("target/folder");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(service.launchUpgrade(String(u"应用升级"), MANIFEST, toCoreString(dir), String(),
                                      String(u"/z/ZOLV"), false));
    // Far below the upgrader's half minute.
    EXPECT_LT(qk::test::msSince(start), 10000);
    EXPECT_TRUE(exists(dir));
    EXPECT_TRUE(qk::test::waitFor([&] { return exists(argsFile()); }));
}

TEST_F(DownloadServiceTest, RefreshOfTheUpgraderFromItsFreshCopy) {
    // Absent copy: the upgrader runs unchanged.
    fakeUpgrader(0);
    // The inode is kept from here on, because rewritten contents could look the same while the
    // file had been replaced.
    const ino_t before = inode(exe());
    DownloadService service(&m_context);
    bool available = true;
    ASSERT_TRUE(service.compareUpgrade(String(u"检查更新"), MANIFEST, String(), String(), &available));
    EXPECT_EQ(inode(exe()), before);

    // An identical copy: nothing is copied.
    m_sandbox.write("app/Upgrader.ex_", Sandbox::read(exe()), 0644);
    // The copy has mode 0644 and the installed file 0755, yet nothing is replaced: only the
    // contents are compared, and the installed mode stays.
    ASSERT_TRUE(service.compareUpgrade(String(u"检查更新"), MANIFEST, String(), String(), &available));
    EXPECT_EQ(inode(exe()), before);
    EXPECT_EQ(mode(exe()), 0755u);

    // A differing copy replaces it, and the upgrader stays a program even
    // when the copy was not one.
    fakeUpgrader(102, 0, "app/Upgrader.ex_");
    // Sets the mode explicitly, so the 0755 found on the upgrader afterwards cannot have come from
    // the copy.
    chmod(package().c_str(), 0644);
    ASSERT_TRUE(service.compareUpgrade(String(u"检查更新"), MANIFEST, String(), String(), &available));
    EXPECT_TRUE(available);
    EXPECT_EQ(Sandbox::read(exe()), Sandbox::read(package()));
    EXPECT_EQ(mode(exe()), 0755u);

    // No upgrader at all but a copy: the copy becomes the upgrader.
    unlink(exe().c_str());
    // Success needs the refresh to come before the start, since there is no program at the path
    // until the copy is put there.
    ASSERT_TRUE(service.compareUpgrade(String(u"检查更新"), MANIFEST, String(), String(), &available));
    EXPECT_TRUE(available);
}

// Prints to stderr because a death test matches its pattern against what the child process writes
// there. The prefix ties the match to this handler.
void stderrHandler(const String& report, const String&, int) {
    std::fprintf(stderr, "assertion: %s\n", report.toBinary().data());
}

TEST(DownloadServiceDeathTest, NullContextIsAnAssertion) {
    // The block runs in a child process, so the handler set inside it does not stay in place for
    // other tests. The pattern expects the report to begin with the asserted expression.
    EXPECT_EXIT(
        {
            qk::core::Assert::setHandler(&stderrHandler, nullptr);
            DownloadService service(nullptr);
        },
        ::testing::ExitedWithCode(255), "assertion: m_context");
}

class DownloadServiceHttpTest : public DownloadServiceTest {
protected:
    DownloadServiceHttpTest() : m_server((m_sandbox.write("www/.keep", ""), m_sandbox.file("www"))) {}
    // A fatal gtest assertion cannot be used in a constructor, so the check that the server really
    // started sits here, before each test body.
    void SetUp() override { ASSERT_GT(m_server.port(), 0); }

    qk::test::ResourceStandIn m_server;
};

TEST_F(DownloadServiceHttpTest, PlainGetTakesOnlySuccessStatuses) {
    m_sandbox.write("www/index.txt", "a.zip\r\nb.zip");
    const URL url(toCoreString(m_server.url("/index.txt")));
    Binary body;
    ASSERT_TRUE(DownloadService::httpGet(url, &body));
    EXPECT_EQ(toBytes(body), "a.zip\r\nb.zip");
    // The body pointer may be null when only success or failure matters.
    EXPECT_TRUE(DownloadService::httpGet(url, nullptr));
    for (int status : {304, 404, 500, 204}) {
        m_server.status("/index.txt", 1, status);
        // Filled again in each round to tell two outcomes apart: a failure leaves the caller's
        // buffer alone, while 204 counts as a success and replaces it with an empty body. 304 is
        // treated as a failure.
        body = Binary("untouched");
        EXPECT_EQ(DownloadService::httpGet(url, &body), status == 204) << status;
        EXPECT_EQ(toBytes(body), status == 204 ? "" : "untouched") << status;
    }
    const URL refused(toCoreString("http://127.0.0.1:" + std::to_string(qk::test::refusedPort()) + "/x"));
    EXPECT_FALSE(DownloadService::httpGet(refused, &body));
}

TEST_F(DownloadServiceHttpTest, FallbackHostGetsOneTry) {
    m_sandbox.write("www/index.txt", "from the fallback");
    // A port on which connections are refused, so the first attempt fails quickly without waiting
    // for a time-out.
    const int down = qk::test::refusedPort();
    std::vector<std::string> asked;
    const DownloadService::BackupHost toStandIn = [&](const String& host) {
        asked.push_back(toUtf8(host));
        return toCoreString(m_server.host());
    };
    Binary body;
    // A name: one more try on the fallback host.
    ASSERT_TRUE(DownloadService::httpGetWithBackup(
        URL(toCoreString("http://localhost:" + std::to_string(down) + "/index.txt")), &body, toStandIn));
    EXPECT_EQ(toBytes(body), "from the fallback");
    // The callback receives the host together with its port, so a replacement has to carry its own
    // port where one is needed.
    EXPECT_EQ(asked, std::vector<std::string>{"localhost:" + std::to_string(down)});
    // An address: no fallback.
    asked.clear();
    // The same dead port, written as an IP address. The failure is final and the callback is not
    // even asked.
    EXPECT_FALSE(DownloadService::httpGetWithBackup(
        URL(toCoreString("http://127.0.0.1:" + std::to_string(down) + "/index.txt")), &body, toStandIn));
    EXPECT_TRUE(asked.empty());
    // A primary that answers needs no fallback.
    EXPECT_TRUE(
        DownloadService::httpGetWithBackup(URL(toCoreString(m_server.url("/index.txt"))), &body, toStandIn));
    EXPECT_TRUE(asked.empty());
    // One request came from the fallback and one from the direct call. The IP address case added
    // none.
    EXPECT_EQ(m_server.requests("/index.txt"), 2);
}

TEST(DownloadServiceBackupTest, DefaultFallbackHostPutsBakInFront) {
    EXPECT_EQ(toUtf8(DownloadService::defaultBackupHost(String(u"rc.example"))), "bak.rc.example");
    // The prefix goes before the whole string, so a port at the end stays where it was.
    EXPECT_EQ(toUtf8(DownloadService::defaultBackupHost(String(u"rc.example:8080"))), "bak.rc.example:8080");
}

TEST_F(DownloadServiceHttpTest, DownloadWritesTheBody) {
    m_sandbox.write("www/small.txt", "small text");
    DownloadService service(&m_context);
    const std::string target = m_sandbox.file("small.txt");
    ASSERT_TRUE(service.download(String(u"下载"), URL(toCoreString(m_server.url("/small.txt"))),
                                 toCoreString(target)));
    EXPECT_EQ(Sandbox::read(target), "small text");
    // The server has no such file. The failed download must set an error and must not leave an
    // empty file or an error page at the target.
    EXPECT_FALSE(service.download(String(u"下载"), URL(toCoreString(m_server.url("/none.txt"))),
                                  toCoreString(m_sandbox.file("none.txt"))));
    EXPECT_FALSE(service.error().isEmpty());
    EXPECT_FALSE(exists(m_sandbox.file("none.txt")));
}

// The real Upgrader, installed from its fresh copy by the refresh, fetches a
// batch from the resource stand-in.
TEST_F(DownloadServiceHttpTest, BatchDownloadThroughTheUpgraderProgram) {
    if (UPGRADER == nullptr) {
        GTEST_SKIP() << "the Upgrader program is not built (QK_UI=OFF)";
    }
    m_sandbox.write("app/Upgrader.ex_", Sandbox::read(UPGRADER), 0755);
    m_sandbox.write("home/.keep", "");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QK_UPGRADER_LINGER_MS", "0", 1);
    setenv("HOME", m_sandbox.file("home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", toUtf8(paths().USER_DIR).c_str(), 1);
    std::string big(500000, 'x');
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 31 + 7);
    }
    m_sandbox.write("www/a.zip", big);
    m_sandbox.write("www/b.zip", "bbb");
    Array<FileItem> list;
    list.append(FileItem{String(), URL(toCoreString(m_server.url("/a.zip"))),
                         toCoreString(m_sandbox.file("servers/a.zip"))});
    list.append(FileItem{String(), URL(toCoreString(m_server.url("/b.zip"))),
                         toCoreString(m_sandbox.file("servers/b.zip"))});
    m_context.window().setMode(qk::test::TestWindow::Mode::THREAD);
    DownloadService service(&m_context);
    ASSERT_TRUE(service.launchDownload(String(u"下载服务端"), list)) << toUtf8(service.error());
    EXPECT_EQ(Sandbox::read(m_sandbox.file("servers/a.zip")), big);
    EXPECT_EQ(Sandbox::read(m_sandbox.file("servers/b.zip")), "bbb");
    EXPECT_EQ(mode(exe()), 0755u);

    m_server.status("/b.zip", 100, 404);
    unlink(m_sandbox.file("servers/b.zip").c_str());
    EXPECT_FALSE(service.launchDownload(String(u"下载服务端"), list));
    EXPECT_EQ(toUtf8(service.error()), "下载进程返回错误代码：4");
    EXPECT_FALSE(exists(m_sandbox.file("servers/b.zip")));
}

} // namespace
