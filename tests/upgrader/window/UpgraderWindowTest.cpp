/*
 * Drives the upgrader's window on Qt's offscreen platform and checks what it shows, when it asks
 * its job to stop and when it closes. With a FakeJob behind the window, a test sets a snapshot,
 * has it read by refresh() or by pumped events, and then looks up child widgets by object name.
 * One test uses the real UpgraderJob on a worker thread while the test thread keeps Qt's events
 * going. A global test environment holds the QApplication, which must exist before any window.
 * Qt's messages gather in one list for the process, which TearDown turns into failures and
 * empties.
 */
#include "upgrader/window/UpgraderWindow.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtGlobal>

#include "core/lang/CriticalSection.h"
#include "core/lang/LockGuard.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/upgrader/DownloadFixture.h"
#include "upgrader/ExitCode.h"
#include "upgrader/IJobProgress.h"
#include "upgrader/UpgraderJob.h"
#include "upgrader/UpgraderOptions.h"

namespace {

using qk::test::toCoreString;
using qk::upgrader::ExitCode;
using qk::upgrader::JobSnapshot;
using qk::upgrader::TransferState;
using qk::upgrader::UpgraderWindow;

// Qt's warnings fail the test; the offscreen platform's note that it keeps
// no size hints is the platform's limit, not ours.
std::vector<std::string>& warnings() {
    // A static inside the function is built on first use, so the message handler can fill it
    // whenever Qt first speaks.
    static std::vector<std::string> list;
    return list;
}

// Warnings, critical and fatal messages are kept. The handler only records; failOnWarnings()
// reports them later, within the test that is ending.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg &&
        !message.startsWith(QStringLiteral("This plugin does not support propagateSizeHints"))) {
        warnings().push_back(message.toStdString());
    }
}

// A job that does nothing by itself. The test decides through set() what the window sees, and
// cancel() is only counted, so the job seems to run on until a finished snapshot is set.
class FakeJob : public qk::upgrader::IJobProgress {
public:
    // Returns a copy taken under the lock, so a reader never holds a reference into a snapshot
    // that set() is replacing.
    JobSnapshot snapshot() const override {
        qk::core::LockGuard guard(&m_lock);
        return m_snapshot;
    }
    void cancel() override { ++cancels; }
    void set(const JobSnapshot& snapshot) {
        qk::core::LockGuard guard(&m_lock);
        m_snapshot = snapshot;
    }
    std::atomic<int> cancels{0};

private:
    // Mutable, because snapshot() is const and still has to lock it.
    mutable qk::core::CriticalSection m_lock;
    JobSnapshot m_snapshot;
};

// A total of -1 stands for a size that is not known.
TransferState file(const char* label, TransferState::Phase phase, long long received, long long total) {
    TransferState state;
    state.label = toCoreString(label);
    state.phase = phase;
    state.received = received;
    state.total = total;
    return state;
}

JobSnapshot threeFiles() {
    JobSnapshot snapshot;
    snapshot.stage = toCoreString("正在下载…");
    // One file in each phase: 3 MB done, 1 MB of 2 MB running, and one waiting with unknown size.
    // Received so far: 3145728 + 1048576 = 4194304 bytes, the 4.0 MB that the overall text shows.
    snapshot.files.append(file("[原版]1.8.zip", TransferState::Phase::DONE, 3145728, 3145728));
    snapshot.files.append(file("jre8_x64.zip", TransferState::Phase::RUNNING, 1048576, 2097152));
    snapshot.files.append(file("mods.zip", TransferState::Phase::WAITING, 0, -1));
    return snapshot;
}

// The search covers all descendants of the window. Tests take the results by index as the order of
// the files, and the names must match the object names set in the window.
template <typename T> std::vector<T*> named(QWidget& window, const char* name) {
    std::vector<T*> out;
    for (T* child : window.findChildren<T*>(QString::fromLatin1(name))) {
        out.push_back(child);
    }
    return out;
}

std::string labelText(QWidget& window, const char* name, size_t index = 0) {
    const auto labels = named<QLabel>(window, name);
    // A label that is missing yields a text no test expects, so the comparison fails instead of
    // reading past the end.
    return index < labels.size() ? labels[index]->text().toStdString() : std::string("<none>");
}

// One offscreen application for the process, made before the first test
// and gone before the process exits (Qt's own globals do not outlive main).
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Qt warns when the runtime folder is open to others, and a warning would fail the first
        // test.
        chmod(m_runtime.path().c_str(), 0700);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_RUNTIME_DIR", m_runtime.path().c_str(), 1);
        // The handler and the variables above come before the QApplication, which picks its
        // platform while it is constructed and may already print messages then.
        qInstallMessageHandler(collectWarnings);
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    // Runs after the last test, when the windows, all locals of their tests, are gone.
    void TearDown() override { m_app.reset(); }

private:
    qk::test::Sandbox m_runtime;
    // QApplication keeps references to argc and argv, so these have to live as long as it does.
    // Members are destroyed in reverse order, which takes m_app first.
    int m_argc = 1;
    char m_name[32] = "upgrader_window_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

// GoogleTest takes ownership of the environment and deletes it. Being a global, it is registered
// before main starts, in time for the run of the tests.
[[maybe_unused]] ::testing::Environment* const QT_ENVIRONMENT =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

void failOnWarnings() {
    for (const std::string& warning : warnings()) {
        ADD_FAILURE() << "Qt warning: " << warning;
    }
    // Emptied so that the next test does not fail on the same messages again.
    warnings().clear();
}

class UpgraderWindowTest : public ::testing::Test {
protected:
    // The locals of the test body are destroyed by now, so warnings raised while a window was
    // being torn down count as well.
    void TearDown() override { failOnWarnings(); }
    // The events that are due now.
    static void pump() { QApplication::processEvents(QEventLoop::AllEvents, 10); }
};

TEST_F(UpgraderWindowTest, ThemeColourIsTheDriversOrOurOwn) {
    struct Case {
        const char* given;
        const char* shown;
    };
    // Only "#" followed by exactly six hex digits is taken, in either case, and shown in lower
    // case; all else falls back to #617f48. "red" falls back although QColor knows that name, as
    // do five digits, seven digits, non-hex letters and a missing "#". The first row equals the
    // fallback, so it is the next two that prove a given colour is used.
    const std::vector<Case> cases = {
        {"#617f48", "#617f48"},  {"#AABBCC", "#aabbcc"}, {"#123456", "#123456"},
        {"", "#617f48"},         {"red", "#617f48"},     {"#12345", "#617f48"},
        {"#1234567", "#617f48"}, {"#gggggg", "#617f48"}, {"617f48", "#617f48"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpgraderWindow::themeColor(QString::fromUtf8(c.given)).name().toStdString(), c.shown)
            << c.given;
    }
}

TEST_F(UpgraderWindowTest, ShowsEveryFileAndTheOverallProgress) {
    FakeJob job;
    job.set(threeFiles());
    UpgraderWindow window(&job, QStringLiteral("下载服务端"), QStringLiteral("#617f48"));
    window.show();
    pump();
    EXPECT_EQ(window.windowTitle().toStdString(), "下载服务端");
    EXPECT_EQ(labelText(window, "banner"), "下载服务端");
    EXPECT_EQ(labelText(window, "stage"), "正在下载…");
    ASSERT_EQ(named<QLabel>(window, "fileName").size(), 3u);
    EXPECT_EQ(labelText(window, "fileName", 0), "[原版]1.8.zip");
    EXPECT_EQ(labelText(window, "fileAmount", 0), "3.0 MB  完成");
    // Only the start is compared; what follows the amounts is left open.
    EXPECT_EQ(labelText(window, "fileAmount", 1).rfind("1.0 MB / 2.0 MB  ", 0), 0u)
        << labelText(window, "fileAmount", 1);
    EXPECT_EQ(labelText(window, "fileAmount", 2), "等待中");
    const auto bars = named<QProgressBar>(window, "fileBar");
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0]->value(), 100);
    // 1048576 of 2097152 bytes is 50 percent. The waiting file has no known total and stays at 0.
    EXPECT_EQ(bars[1]->value(), 50);
    EXPECT_EQ(bars[2]->value(), 0);
    // One size is unknown, so the whole is too.
    EXPECT_EQ(named<QProgressBar>(window, "overallBar")[0]->value(), 0);
    // With the whole unknown, the text gives the received amount alone, without a "/ total" part.
    EXPECT_EQ(labelText(window, "overallText").rfind("4.0 MB    ", 0), 0u)
        << labelText(window, "overallText");

    JobSnapshot known = threeFiles();
    // Giving the last file a size makes the whole known: 3 + 2 + 1 = 6 MB. 4 of 6 MB is 66.7
    // percent, and the bar shows 66, so the value is cut and not rounded.
    known.files[2].total = 1048576;
    job.set(known);
    // Reads the new snapshot at once, so the checks need not wait for events.
    window.refresh();
    EXPECT_EQ(named<QProgressBar>(window, "overallBar")[0]->value(), 66);
    EXPECT_EQ(labelText(window, "overallText").rfind("4.0 MB / 6.0 MB    ", 0), 0u)
        << labelText(window, "overallText");
    EXPECT_EQ(named<QPushButton>(window, "cancel")[0]->text().toStdString(), "取消");
}

// Names and texts show unit for unit: a leading U+FEFF (a name may well
// begin with one) is no byte-order mark to drop.
TEST_F(UpgraderWindowTest, TextsShowUnitForUnit) {
    FakeJob job;
    JobSnapshot snapshot = threeFiles();
    // Built from a UTF-16 literal, so the mark is certain to be in the label before the window
    // converts it.
    snapshot.files[0].label = qk::core::String(u"\uFEFFa.zip");
    snapshot.stage = qk::core::String(u"\uFEFF正在下载…");
    job.set(snapshot);
    UpgraderWindow window(&job, QStringLiteral("下载服务端"), QStringLiteral("#617f48"));
    // The window is never shown here; refresh() alone fills the labels.
    window.refresh();
    const auto names = named<QLabel>(window, "fileName");
    ASSERT_FALSE(names.empty());
    // The expected text gets its mark from a single QChar, not from decoding, which might itself
    // drop it.
    const QString mark(QChar(0xFEFF));
    EXPECT_EQ(names[0]->text(), mark + QStringLiteral("a.zip"));
    EXPECT_EQ(named<QLabel>(window, "stage")[0]->text(), mark + QStringLiteral("正在下载…"));
}

TEST_F(UpgraderWindowTest, CancelButtonAndClosingAskTheJobToStop) {
    FakeJob job;
    job.set(threeFiles());
    UpgraderWindow window(&job, QStringLiteral("下载"), QStringLiteral("#617f48"));
    window.show();
    pump();
    QPushButton* button = named<QPushButton>(window, "cancel")[0];
    button->click();
    // click() calls the connected slot before it returns, so the count can be checked without
    // pumping events.
    EXPECT_EQ(job.cancels.load(), 1);
    EXPECT_FALSE(button->isEnabled());
    window.refresh();
    // The snapshot still says that it is downloading. The window's own text has to win over it, or
    // a refresh would hide that the cancel was taken.
    EXPECT_EQ(labelText(window, "stage"), "正在取消…");
    // Closing while the job runs only cancels; the window waits for the end.
    window.close();
    pump();
    EXPECT_TRUE(window.isVisible());
    // Closing passes on a second request even though the button has already sent one, so a job
    // must cope with being cancelled twice.
    EXPECT_EQ(job.cancels.load(), 2);
    // Only a finished snapshot lets the window go; the fake job would otherwise run for ever.
    JobSnapshot ended = threeFiles();
    ended.finished = true;
    ended.exitCode = ExitCode::CANCELLED;
    job.set(ended);
    window.refresh();
    pump();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(UpgraderWindowTest, SuccessClosesTheWindow) {
    FakeJob job;
    JobSnapshot done = threeFiles();
    done.finished = true;
    done.exitCode = ExitCode::OK;
    // The job has ended before the window exists, so the window has to notice this by itself and
    // not rely on seeing the change.
    job.set(done);
    UpgraderWindow window(&job, QStringLiteral("下载"), QStringLiteral("#617f48"));
    window.show();
    pump();
    EXPECT_TRUE(window.isJobFinished());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(UpgraderWindowTest, FailureStaysUntilClosedOrTheLingerEnds) {
    JobSnapshot failed = threeFiles();
    failed.finished = true;
    failed.exitCode = ExitCode::DOWNLOAD_FAILED;
    failed.message = toCoreString("下载失败：mods.zip（连接服务器失败或超时）");
    {
        FakeJob job;
        job.set(failed);
        // The last argument is the linger in milliseconds: how long a failure stays on show before
        // the window closes by itself.
        UpgraderWindow window(&job, QStringLiteral("下载"), QStringLiteral("#617f48"), 60000);
        window.show();
        // Shown, and after the events that were due then, still there: the
        // linger is a minute.
        EXPECT_TRUE(qk::test::waitFor([&] {
            pump();
            return labelText(window, "message") == "下载失败：mods.zip（连接服务器失败或超时）";
        }));
        pump();
        EXPECT_TRUE(window.isVisible());
        QPushButton* button = named<QPushButton>(window, "cancel")[0];
        // Once the job has ended, the same button closes the window instead of cancelling, which
        // is why the cancel count below stays 0.
        EXPECT_EQ(button->text().toStdString(), "关闭");
        button->click();
        pump();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(job.cancels.load(), 0);
    }
    {
        FakeJob job;
        job.set(failed);
        // The same failure with no linger: the window goes without a click.
        UpgraderWindow window(&job, QStringLiteral("下载"), QStringLiteral("#617f48"), 0);
        window.show();
        EXPECT_TRUE(qk::test::waitFor([&] {
            pump();
            return !window.isVisible();
        }));
    }
}

// The real job behind the window: the cancel button ends a running download
// with CANCELLED and no partial file.
class UpgraderWindowJobTest : public qk::test::DownloadFixture {
protected:
    void TearDown() override { failOnWarnings(); }
};

TEST_F(UpgraderWindowJobTest, CancelButtonStopsARealDownload) {
    m_sandbox.write("out/.keep", "");
    const std::string url = serve("big.zip", qk::test::patternBytes(3000000, 1));
    // Slowed so that the click comes while the download is still under way.
    m_server.slow("/big.zip", 20);
    const std::string list =
        m_sandbox.write("list.json", "[{\"name\": \"\", \"save_file\": \"" + out("big.zip") +
                                         "\", \"url\": \"" + url + "\"}]");
    qk::upgrader::UpgraderOptions options;
    qk::core::Array<qk::core::String> arguments;
    arguments.append(toCoreString("-action=download"));
    arguments.append(toCoreString("-list-file=" + list));
    ASSERT_TRUE(options.parse(arguments));
    // Declared before the window, which keeps a pointer to it, so the job is destroyed after the
    // window.
    qk::upgrader::UpgraderJob job(options);
    UpgraderWindow window(&job, QStringLiteral("下载"), QStringLiteral("#617f48"), 0);
    window.show();
    // Tells "not returned yet" apart from the code that run() gives back.
    std::atomic<int> code{-1};
    // run() blocks until the job has ended, so it gets a thread of its own; the window and its
    // events stay on the thread that made the QApplication.
    std::thread worker([&] { code = job.run(); });
    // Events are handled inside the wait, so the window keeps working while the partial file is
    // awaited.
    ASSERT_TRUE(qk::test::waitFor([&] {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        return exists(out("big.zip.part"));
    }));
    named<QPushButton>(window, "cancel")[0]->click();
    EXPECT_TRUE(qk::test::waitFor([&] {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        return !window.isVisible();
    }));
    // The window may close as soon as the snapshot says finished, a little before run() returns,
    // so the code is read only after the join.
    worker.join();
    EXPECT_EQ(code.load(), ExitCode::CANCELLED);
    EXPECT_FALSE(exists(out("big.zip")));
    EXPECT_FALSE(exists(out("big.zip.part")));
}

// Renders the window to PNG files for a look by eye: into
// $QK_SCREENSHOT_DIR when set, else into the test's sandbox.
TEST_F(UpgraderWindowTest, Screenshots) {
    qk::test::Sandbox sandbox;
    const char* dir = std::getenv("QK_SCREENSHOT_DIR");
    // A variable that is set but empty counts as not set.
    const std::string folder = dir != nullptr && *dir != '\0' ? dir : sandbox.path();
    std::filesystem::create_directories(folder);
    FakeJob job;
    job.set(threeFiles());
    {
        UpgraderWindow window(&job, QStringLiteral("下载服务端"), QStringLiteral("#617f48"));
        window.show();
        pump();
        // grab() paints the widget into a pixmap, and save() returns false when the file cannot be
        // written.
        EXPECT_TRUE(window.grab().save(QString::fromStdString(folder + "/upgrader-download.png")));
    }
    JobSnapshot failed = threeFiles();
    failed.finished = true;
    failed.exitCode = ExitCode::CHECKSUM_MISMATCH;
    failed.message = toCoreString("文件校验失败：jre8_x64.zip");
    job.set(failed);
    {
        // The minute of linger keeps the failure on show while the picture is taken.
        UpgraderWindow window(&job, QStringLiteral("应用升级"), QStringLiteral("#3a6ea5"), 60000);
        window.show();
        pump();
        EXPECT_TRUE(window.grab().save(QString::fromStdString(folder + "/upgrader-failed.png")));
    }
    // Guards against a file that is empty or all but empty; how the picture looks is left to the
    // eye.
    EXPECT_GT(std::filesystem::file_size(folder + "/upgrader-download.png"), 1000u);
}

} // namespace
