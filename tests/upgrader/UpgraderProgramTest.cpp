// The Upgrader program run as a child, with the driver's command lines,
// against the stand-in resource server.

#include <csignal>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "DownloadFixture.h"
#include "tests/webtask/support/InteractiveProgram.h"
#include "tests/webtask/support/ProgramRun.h"
#include "upgrader/ExitCode.h"
#include "upgrader/Sha256.h"

namespace {

using qk::test::InteractiveProgram;
using qk::test::patternBytes;
using qk::upgrader::ExitCode;

#ifdef QK_UPGRADER_PROGRAM
// The build passes the path in through QK_UPGRADER_PROGRAM; a build without the program leaves it
// null, and SetUp then skips each test instead of letting it fail.
const char* const PROGRAM = QK_UPGRADER_PROGRAM;
#else
const char* const PROGRAM = nullptr;
#endif

// Shared by run(), the run of the caller program and the wait after a stop signal, so one value
// bounds all the child processes here.
constexpr int RUN_LIMIT_MS = 60000;

// The digest comes from the upgrader's own Sha256, so a match in these tests shows that manifest
// and file agree, not that the algorithm itself is right.
std::string sha(const std::string& data) {
    return qk::test::toUtf8(qk::upgrader::Sha256::hex(qk::test::toCoreBinary(data)));
}

// One manifest entry. The path is relative to the target folder and is also the file's name below
// /files/ on the server, so a test finds the request count and the installed file by the same
// string.
struct File {
    std::string path;
    std::string data;
    std::string mode; // empty: none in the manifest
};

// A test publishes files, runs the program to its end and then judges it from outside: by exit
// code, stderr, the files on disk and the requests the server counted.
class UpgraderProgramTest : public qk::test::DownloadFixture {
protected:
    void SetUp() override {
        DownloadFixture::SetUp();
        // GTEST_SKIP returns from SetUp at once, and GoogleTest then leaves out the test body, so
        // a null PROGRAM never reaches run().
        if (PROGRAM == nullptr) {
            GTEST_SKIP() << "the Upgrader program is not built (QK_UI=OFF)";
        }
        // The empty files are there only to bring their folders into being. The app folder is not
        // among them, so a test that writes nothing below it starts with no target folder.
        m_sandbox.write("out/.keep", "");
        m_sandbox.write("home/.keep", "");
        m_sandbox.write("run/.keep", "");
        // Qt expects the runtime folder to be open to its owner alone and warns about other modes,
        // which would mix foreign text into the captured stderr.
        chmod(m_sandbox.file("run").c_str(), 0700);
    }

    // Offscreen lets the program run without a display, and a linger of 0 keeps a failed run from
    // holding its window open until the time limit. Home and the XDG folders point into the
    // sandbox, so the child reads and writes no settings of the user running the tests.
    std::vector<std::pair<std::string, std::string>> environment() const {
        const std::string home = m_sandbox.file("home");
        return {{"QT_QPA_PLATFORM", "offscreen"},
                {"QK_UPGRADER_LINGER_MS", "0"},
                {"HOME", home},
                {"XDG_RUNTIME_DIR", m_sandbox.file("run")},
                {"XDG_CONFIG_HOME", home},
                {"XDG_CACHE_HOME", home},
                {"XDG_DATA_HOME", home}};
    }
    // Blocks until the child has ended. Each call overwrites m_stderr, so a check of the error
    // text has to come before the next run().
    int run(const std::vector<std::string>& arguments) {
        const qk::test::ProgramRun result =
            qk::test::runProgram(PROGRAM, arguments, environment(), RUN_LIMIT_MS);
        m_stderr = result.err;
        return result.exitCode;
    }

    // Serves the files under /files/ and a manifest naming them; the URL of
    // the manifest.
    std::string publish(const std::vector<File>& files, const std::string& badSha = "") {
        std::string entries;
        for (const File& f : files) {
            serve("files/" + f.path, f.data);
            // The comma goes before each entry but the first, so two files give {..},{..} with
            // none at the end. Paths are pasted in without JSON escaping and must hold no quotes
            // or backslashes. The file whose path equals badSha is served with its true bytes but
            // listed with the digest of other text, so its download succeeds and only the check
            // fails; the default matches no file, as no path here is empty.
            entries += std::string(entries.empty() ? "" : ",") + "{\"path\": \"" + f.path +
                       "\", \"url\": \"" + m_server.url("/files/" + f.path) + "\", \"sha256\": \"" +
                       (f.path == badSha ? sha("not it") : sha(f.data)) + "\"" +
                       (f.mode.empty() ? "" : ", \"mode\": \"" + f.mode + "\"") + "}";
        }
        // The returned URL is what compare() and upgrade() take. The files are served before the
        // manifest that names them.
        return serve("manifest.json", "{\"version\": \"0.2.3\", \"files\": [" + entries + "]}");
    }
    // An empty dir still sends "-dir=", which the program takes as its own folder.
    std::vector<std::string> compare(const std::string& url, const std::string& dir) const {
        return {"-action=compare", "-color=#617f48", "-caption=检查更新",
                "-url=" + url,     "-dir=" + dir,    "-compare="};
    }
    // An empty run still sends "-run=", and the upgrade then ends with OK without starting
    // anything.
    std::vector<std::string> upgrade(const std::string& url, const std::string& dir,
                                     const std::string& run) const {
        return {"-action=upgrade", "-color=#617f48", "-caption=应用升级", "-url=" + url, "-dir=" + dir,
                "-compare=",       "-run=" + run,    "-thread=10",        "-retry=3"};
    }
    // The tries become the -retry value; tests set them against the number of connections the
    // server drops.
    std::vector<std::string> download(const std::string& listFile, int tries = 3) const {
        return {"-action=download",       "-color=#617f48", "-caption=下载",
                "-list-file=" + listFile, "-thread=10",     "-retry=" + std::to_string(tries)};
    }
    // The driver's list file, pretty JSON with keys in order.
    std::string writeList(const std::vector<std::pair<std::string, std::string>>& items) {
        // Line ends are CRLF and the indents are tabs, so the program's JSON reader is also tested
        // on that white space.
        std::string text = "[\r\n";
        for (size_t i = 0; i < items.size(); ++i) {
            // Each pair holds the URL first and the target path second, although the text names
            // save_file before url. Nothing is escaped, so neither may contain quotes or
            // backslashes.
            text += "\t{\r\n\t\t\"name\":\t\"\",\r\n\t\t\"save_file\":\t\"" + items[i].second +
                    "\",\r\n\t\t\"url\":\t\"" + items[i].first + "\"\r\n\t}" +
                    (i + 1 < items.size() ? "," : "") + "\r\n";
        }
        return m_sandbox.write("download_list.json", text + "]");
    }
    std::string app() const { return m_sandbox.file("app"); }

    // Holds the stderr of the latest run() only; the expectations print it when an exit code is
    // not the expected one.
    std::string m_stderr;
};

TEST_F(UpgraderProgramTest, CompareAnswersZeroWhenAllFilesMatch) {
    const std::vector<File> files = {{"ZOLV", patternBytes(5000, 1), "755"},
                                     {"lib/a.so", patternBytes(3000, 2), ""}};
    const std::string url = publish(files);
    // Copying the published bytes makes the folder match by digest, which is what lets compare
    // answer OK.
    for (const File& f : files) {
        m_sandbox.write("app/" + f.path, f.data);
    }
    // A file the manifest does not name does not matter.
    m_sandbox.write("app/properties.cfg", "user settings");
    EXPECT_EQ(run(compare(url, app())), ExitCode::OK) << m_stderr;
    // Nothing but the manifest was fetched.
    EXPECT_EQ(m_server.requests("/files/ZOLV"), 0);
}

TEST_F(UpgraderProgramTest, CompareAnswers102WhenAFileIsMissingOrDiffers) {
    const std::vector<File> files = {{"ZOLV", patternBytes(5000, 1), "755"},
                                     {"lib/a.so", patternBytes(3000, 2), ""}};
    const std::string url = publish(files);
    // Three states of lib/a.so follow in turn while ZOLV stays right: missing, different,
    // matching. One bad file is enough for UPDATE_AVAILABLE, and the last step shows that the
    // answer follows the folder and is not remembered from the earlier runs.
    m_sandbox.write("app/ZOLV", files[0].data);
    EXPECT_EQ(run(compare(url, app())), ExitCode::UPDATE_AVAILABLE) << m_stderr;
    m_sandbox.write("app/lib/a.so", "an older build");
    EXPECT_EQ(run(compare(url, app())), ExitCode::UPDATE_AVAILABLE) << m_stderr;
    m_sandbox.write("app/lib/a.so", files[1].data);
    EXPECT_EQ(run(compare(url, app())), ExitCode::OK) << m_stderr;
}

// An empty folder means the program's own: the manifest names the program
// itself with its own digest.
TEST_F(UpgraderProgramTest, CompareWithoutAFolderLooksBesideTheProgram) {
    // The digest is taken from the very binary that is about to run, so the entry matches whatever
    // the build produced.
    const std::string self = qk::test::Sandbox::read(PROGRAM);
    // Nothing is served at /x. Compare needs only the path and the digest, so the test passes
    // without that address ever answering.
    const std::string entry = "{\"path\": \"Upgrader\", \"url\": \"" + m_server.url("/x") +
                              "\", \"sha256\": \"" + sha(self) + "\"}";
    const std::string url = serve("self.json", "{\"version\": \"1\", \"files\": [" + entry + "]}");
    EXPECT_EQ(run(compare(url, "")), ExitCode::OK) << m_stderr;
}

TEST_F(UpgraderProgramTest, CompareFailsWhenTheManifestCannotBeHad) {
    // Nothing accepts connections on this port, so the failure comes from connecting and not from
    // an HTTP answer.
    const std::string refused = "http://127.0.0.1:" + std::to_string(qk::test::refusedPort()) + "/m.json";
    EXPECT_EQ(run(compare(refused, app())), ExitCode::DOWNLOAD_FAILED);
    // Has to be read before the next run() replaces m_stderr.
    EXPECT_NE(m_stderr.find("无法获取更新信息"), std::string::npos) << m_stderr;
    // Here the server does answer, but has no such file; that counts as a failed download too.
    EXPECT_EQ(run(compare(m_server.url("/none.json"), app())), ExitCode::DOWNLOAD_FAILED);
    // The fetch succeeds and the parsing fails, which has a code of its own: BAD_INPUT means the
    // text arrived but is no manifest.
    EXPECT_EQ(run(compare(serve("bad.json", "not json"), app())), ExitCode::BAD_INPUT);
    EXPECT_EQ(run(compare("https://127.0.0.1/m.json", app())), ExitCode::DOWNLOAD_FAILED);
}

TEST_F(UpgraderProgramTest, UpgradeReplacesTheFilesThatDifferAndStartsTheProgram) {
    // One file for each case: ZOLV is outdated in the folder, lib/a.so is missing along with its
    // folder, and same.txt already matches.
    const std::vector<File> files = {{"ZOLV", patternBytes(400000, 1), "755"},
                                     {"lib/a.so", patternBytes(3000, 2), ""},
                                     {"same.txt", "unchanged", "600"}};
    const std::string url = publish(files);
    m_sandbox.write("app/ZOLV", "old build", 0755);
    // The mode differs from the manifest's 600 on purpose. Only content decides whether a file is
    // replaced, so 0644 has to survive the upgrade.
    m_sandbox.write("app/same.txt", "unchanged", 0644);
    m_sandbox.write("app/properties.cfg", "user settings");
    const std::string marker = m_sandbox.file("started");
    // The script stands in for the restarted program; the marker file is the only trace it leaves,
    // since nothing here waits for it as a child.
    const std::string script =
        m_sandbox.write("bin/after.sh", "#!/bin/sh\necho started > '" + marker + "'\n", 0755);
    // An ASSERT, because after a failed upgrade the checks below would only repeat the same
    // failure.
    ASSERT_EQ(run(upgrade(url, app(), script)), ExitCode::OK) << m_stderr;
    EXPECT_EQ(content(app() + "/ZOLV"), files[0].data);
    EXPECT_EQ(mode(app() + "/ZOLV"), 0755u);
    EXPECT_EQ(content(app() + "/lib/a.so"), files[1].data);
    // The manifest gives no mode for this file, and it is then installed as 0644.
    EXPECT_EQ(mode(app() + "/lib/a.so"), 0644u);
    EXPECT_EQ(content(app() + "/properties.cfg"), "user settings");
    // A file that already matches is neither fetched nor touched.
    EXPECT_EQ(m_server.requests("/files/same.txt"), 0);
    EXPECT_EQ(mode(app() + "/same.txt"), 0644u);
    // Exit code OK says that the program was started, not that it has got anywhere, so the marker
    // is polled for.
    EXPECT_TRUE(qk::test::waitFor([&] { return exists(marker); }));
    EXPECT_FALSE(exists(app() + "/ZOLV.part"));
    // The folder now matches the manifest.
    EXPECT_EQ(run(compare(url, app())), ExitCode::OK) << m_stderr;
}

// The main program lives on for 3 s after starting the upgrader (while it
// closes): its restarted copy starts only once the old one has ended. A
// caller that is not the program to run (this test, waiting for the
// upgrader's exit code) is not waited for.
TEST_F(UpgraderProgramTest, TheRestartedProgramStartsOnlyAfterTheCallerHasEnded) {
    // The new build is only nine bytes long, so the upgrade can be done well within the caller's 3
    // s. A restart that did not wait would then find no "caller ended" file and report "before".
    const std::string url = publish({{"ZOLV", "new build", "755"}});
    const std::string report = m_sandbox.file("report");
    // The caller spawns its first argument and hands it the rest, so the Upgrader's path leads the
    // list.
    std::vector<std::string> arguments = {PROGRAM};
    for (const std::string& argument : upgrade(url, app(), "")) {
        // A search limited to position 0 tests for the prefix. The empty "-run=" is dropped
        // because the caller appends one that names itself.
        if (argument.rfind("-run=", 0) != 0) {
            arguments.push_back(argument);
        }
    }
    std::vector<std::pair<std::string, std::string>> env = environment();
    // Both variables pass by inheritance from the caller to the Upgrader and on to the restarted
    // copy, which has no arguments and learns both paths only this way.
    env.emplace_back("QK_CALLER_ENDED", m_sandbox.file("caller ended"));
    env.emplace_back("QK_CALLER_REPORT", report);
    const qk::test::ProgramRun caller = qk::test::runProgram(
        qk::test::binaryDir() + "/upgrader/tools/qk_upgrade_caller", arguments, env, RUN_LIMIT_MS);
    // Zero means that the caller started the Upgrader, lived through its 3 s and left its marker
    // file; it says nothing yet about the restart.
    EXPECT_EQ(caller.exitCode, 0) << caller.err;
    // Waits for the line end and not just for the file: opening the report creates it empty, and
    // its text arrives later.
    ASSERT_TRUE(qk::test::waitFor([&] { return content(report).find('\n') != std::string::npos; },
                                  std::chrono::seconds(60)));
    EXPECT_EQ(content(report), "after\n");
    EXPECT_EQ(content(app() + "/ZOLV"), "new build");
}

TEST_F(UpgraderProgramTest, UpgradeCreatesAMissingFolder) {
    const std::string url = publish({{"ZOLV", "new", "755"}});
    // Neither fresh nor fresh/dir exists, so two levels have to be created.
    ASSERT_EQ(run(upgrade(url, m_sandbox.file("fresh/dir"), "")), ExitCode::OK) << m_stderr;
    EXPECT_EQ(content(m_sandbox.file("fresh/dir/ZOLV")), "new");
}

// One file with the wrong digest: nothing at all is replaced, not even the
// files that matched, and no temporary file stays.
TEST_F(UpgraderProgramTest, ChecksumMismatchInstallsNothing) {
    const std::vector<File> files = {{"a.bin", patternBytes(20000, 1), ""},
                                     {"b.bin", patternBytes(20000, 2), ""}};
    // Only b.bin gets a wrong digest. a.bin passes its check, yet must stay old, so no file may be
    // put in place before all of them have passed.
    const std::string url = publish(files, "b.bin");
    m_sandbox.write("app/a.bin", "old a");
    m_sandbox.write("app/b.bin", "old b");
    const std::string marker = m_sandbox.file("started");
    const std::string script =
        m_sandbox.write("bin/after.sh", "#!/bin/sh\necho started > '" + marker + "'\n", 0755);
    EXPECT_EQ(run(upgrade(url, app(), script)), ExitCode::CHECKSUM_MISMATCH);
    // The message has to name the file that failed, not just the kind of failure.
    EXPECT_NE(m_stderr.find("b.bin"), std::string::npos) << m_stderr;
    EXPECT_EQ(content(app() + "/a.bin"), "old a");
    EXPECT_EQ(content(app() + "/b.bin"), "old b");
    EXPECT_FALSE(exists(app() + "/a.bin.part"));
    EXPECT_FALSE(exists(app() + "/b.bin.part"));
    // A failed upgrade must not start the program given by -run either.
    EXPECT_FALSE(exists(marker));
}

TEST_F(UpgraderProgramTest, ManifestPathThatLeavesTheFolderIsRefused) {
    // Two ways out of the folder: climbing with ".." and an absolute path. From app, "../escaped"
    // would land beside it, where the check below looks.
    for (const std::string& path : {std::string("../escaped"), m_sandbox.file("absolute")}) {
        SCOPED_TRACE(path);
        // The payload is served and its digest is right, so the path is the only thing left to
        // refuse.
        serve("files/x", "payload");
        const std::string entry = "{\"path\": \"" + path + "\", \"url\": \"" + m_server.url("/files/x") +
                                  "\", \"sha256\": \"" + sha("payload") + "\"}";
        const std::string url = serve("evil.json", "{\"version\": \"1\", \"files\": [" + entry + "]}");
        EXPECT_EQ(run(upgrade(url, app(), "")), ExitCode::BAD_INPUT);
        // Compare writes nothing, but refuses the same manifest, so both actions hold to one rule
        // for paths.
        EXPECT_EQ(run(compare(url, app())), ExitCode::BAD_INPUT);
        EXPECT_FALSE(exists(m_sandbox.file("escaped")));
        EXPECT_FALSE(exists(m_sandbox.file("absolute")));
        // No request at all: the refusal comes before the first download.
        EXPECT_EQ(m_server.requests("/files/x"), 0);
    }
}

TEST_F(UpgraderProgramTest, ProgramThatDoesNotStartIsReported) {
    const std::string url = publish({{"ZOLV", "new", ""}});
    // A code of its own tells a failed start from a failed upgrade, as the files are installed
    // before the program is run.
    EXPECT_EQ(run(upgrade(url, app(), m_sandbox.file("no/such/program"))), ExitCode::RUN_FAILED);
    // The files are in place all the same.
    EXPECT_EQ(content(app() + "/ZOLV"), "new");
}

TEST_F(UpgraderProgramTest, DownloadFetchesTheListIntoPlace) {
    const std::string a = patternBytes(600000, 1);
    const std::string b = patternBytes(1000, 2);
    const std::string list =
        writeList({{serve("a.zip", a), out("servers/a.zip")}, {serve("b.zip", b), out("b.zip")}});
    // The target already exists with other content, so the download has to replace it and not stop
    // at it.
    m_sandbox.write("out/b.zip", "an older copy");
    ASSERT_EQ(run(download(list)), ExitCode::OK) << m_stderr;
    EXPECT_EQ(content(out("servers/a.zip")), a);
    EXPECT_EQ(content(out("b.zip")), b);
    EXPECT_FALSE(exists(out("servers/a.zip.part")));
}

TEST_F(UpgraderProgramTest, DownloadRetriesAfterADroppedConnection) {
    const std::string a = patternBytes(300000, 3);
    const std::string list = writeList({{serve("a.zip", a), out("a.zip")}});
    // Two drops stay below the three tries, so the download still succeeds; the next test sets ten
    // drops against two tries and fails. Comparing the whole content also shows that no bytes were
    // lost or doubled on the way.
    m_server.drop("/a.zip", 2);
    ASSERT_EQ(run(download(list, 3)), ExitCode::OK) << m_stderr;
    EXPECT_EQ(content(out("a.zip")), a);
}

TEST_F(UpgraderProgramTest, FailedDownloadLeavesNoFile) {
    const std::string list = writeList({{serve("a.zip", patternBytes(300000, 1)), out("a.zip")}});
    m_server.drop("/a.zip", 10);
    EXPECT_EQ(run(download(list, 2)), ExitCode::DOWNLOAD_FAILED);
    EXPECT_NE(m_stderr.find("a.zip"), std::string::npos) << m_stderr;
    EXPECT_FALSE(exists(out("a.zip")));
    EXPECT_FALSE(exists(out("a.zip.part")));
}

TEST_F(UpgraderProgramTest, BadListOrCommandLine) {
    // A list that is absent and an entry without a url are both faults of the input, while the
    // command line itself is fine.
    EXPECT_EQ(run(download(m_sandbox.file("missing.json"))), ExitCode::BAD_INPUT);
    EXPECT_EQ(run(download(m_sandbox.write("list.json", "[{\"save_file\": \"x\"}]"))), ExitCode::BAD_INPUT);
    // These three fail on the arguments alone: a download without a list file, an unknown action
    // and no arguments.
    EXPECT_EQ(run({"-action=download"}), ExitCode::BAD_COMMAND_LINE);
    EXPECT_EQ(run({"-action=explode", "-url=http://h/"}), ExitCode::BAD_COMMAND_LINE);
    EXPECT_EQ(run({}), ExitCode::BAD_COMMAND_LINE);
    EXPECT_NE(m_stderr.find("Upgrader:"), std::string::npos);
}

// A stop signal is a cancel: exit code 2 and no partial file, the old file
// kept.
TEST_F(UpgraderProgramTest, StopSignalCancelsAndLeavesNoPartialFile) {
    m_sandbox.write("out/big.zip", "the old copy");
    // Three million bytes from a slowed server keep the transfer running long enough for the
    // signal to arrive in the middle of it.
    const std::string list = writeList({{serve("big.zip", patternBytes(3000000, 1)), out("big.zip")}});
    m_server.slow("/big.zip", 20);
    // The second round relies on the first having cleaned up: a .part file left behind would end
    // the wait below at once.
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        InteractiveProgram child(PROGRAM, download(list), environment());
        // The partial file shows that the transfer has begun, so the signal meets a running
        // download and not a program still starting.
        ASSERT_TRUE(qk::test::waitFor([&] { return exists(out("big.zip.part")); }));
        child.signal(signal);
        EXPECT_EQ(child.wait(RUN_LIMIT_MS), ExitCode::CANCELLED) << child.err();
        EXPECT_EQ(content(out("big.zip")), "the old copy");
        EXPECT_FALSE(exists(out("big.zip.part")));
    }
}

} // namespace
