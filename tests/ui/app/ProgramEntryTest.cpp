// The program entry as its users meet it: copies of the built program, started
// as separate processes, and the window's start inside this process.

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/File.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/ui/common/support/UiTestSupport.h"
#include "tests/ui/logic/support/FileMode.h"
#include "tests/webtask/support/SandboxPaths.h"
#include "ui/app/MainWindow.h"
#include "ui/app/ProgramEntry.h"
#include "ui/logic/app/SingleInstance.h"
#include "util/Properties.h"
#include "webtask/util/Paths.h"

extern char** environ;

namespace {

using qk::test::modeOf;
using qk::test::toCoreString;
using qk::test::toUtf8;

// Whether the process holds the lock, as the kernel's lock table lists it.
// Looking must not take the lock: a probe that locks the file, however
// briefly, can shut out the very start it waits for.
bool holdsLock(pid_t pid, const webtask::Paths& paths) {
    struct stat info = {};
    if (::stat(toUtf8(paths.LOCK_FILE).c_str(), &info) != 0) {
        return false;
    }
    // "1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF"
    const std::string inode = ":" + std::to_string(info.st_ino);
    std::ifstream table("/proc/locks");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, kind, advisory, mode, holder, file;
        fields >> id >> kind >> advisory >> mode >> holder >> file;
        if (kind == "FLOCK" && holder == std::to_string(pid) && file.size() > inode.size() &&
            file.compare(file.size() - inode.size(), inode.size(), inode) == 0) {
            return true;
        }
    }
    return false;
}

// The program as its users start it twice: the second process exits 2 after
// writing the signal, which the first one's tick consumes.
class ProgramEntryTest : public qk::test::SandboxTest {
protected:
    void SetUp() override {
        m_app = m_sandbox.file("game/.zolv");
        std::filesystem::create_directories(m_app);
        for (const char* folder : {"data", "run", "tmp", "home"}) {
            std::filesystem::create_directories(m_sandbox.file(folder));
        }
        ::chmod(m_sandbox.file("run").c_str(), 0700);
        // A server is chosen, so no dialog holds the first tick.
        qk::util::Properties(toCoreString(m_app + "/properties.cfg"))
            .set(qk::core::String(u"jar.path"), qk::core::String(u"server.jar"));
        m_paths = std::make_unique<webtask::Paths>(
            webtask::Paths::Roots{toCoreString(m_app), toCoreString(m_sandbox.file("data")),
                                  toCoreString(m_sandbox.file("data")), toCoreString(m_sandbox.file("tmp"))},
            qk::core::String(u"127.0.0.1:9"));
    }
    void TearDown() override {
        for (pid_t pid : m_children) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    pid_t start() {
        if (!std::filesystem::exists(m_app + "/ZOLV")) {
            std::filesystem::copy_file(QK_ZOLV_PROGRAM, m_app + "/ZOLV");
            ::chmod((m_app + "/ZOLV").c_str(), 0755);
        }
        std::vector<std::string> env = {
            "QT_QPA_PLATFORM=offscreen",
            "XDG_DATA_HOME=" + m_sandbox.file("data"),
            "XDG_RUNTIME_DIR=" + m_sandbox.file("run"),
            // The sandbox lies below /tmp: with its own $TMPDIR the program
            // does not take its folder for a temporary one.
            "TMPDIR=" + m_sandbox.file("tmp"),
            "HOME=" + m_sandbox.file("home"),
            "ZOLV_API_HOST=127.0.0.1:9",
            "PATH=/usr/bin:/bin",
        };
        for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(keep)) {
                env.push_back(std::string(keep) + "=" + value);
            }
        }
#if defined(__SANITIZE_THREAD__)
        // The program meets Qt's own threads (font loading) as the test
        // binaries do: the same narrow list of Qt's libraries is left out.
        const std::string suppressions = m_sandbox.write("tsan.supp", "called_from_lib:libQt6Core.so.6\n"
                                                                      "called_from_lib:libQt6Gui.so.6\n"
                                                                      "called_from_lib:libQt6Widgets.so.6\n");
        const char* tsan = std::getenv("TSAN_OPTIONS");
        env.push_back(std::string("TSAN_OPTIONS=") + (tsan != nullptr ? std::string(tsan) + ":" : "") +
                      "suppressions=" + suppressions);
#endif
        std::vector<char*> envp;
        for (std::string& entry : env) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::string program = m_app + "/ZOLV";
        char* argv[] = {program.data(), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        m_children.push_back(pid);
        return pid;
    }
    // The exit code, -1 when it did not end in time or ended by a signal.
    int exitCode(pid_t pid) {
        int status = 0;
        const bool ended = qk::test::waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
        if (!ended) {
            return -1;
        }
        std::erase(m_children, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Whether a main window is among the top-level widgets.
    static bool mainWindowExists() {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(),
                           [](QWidget* w) { return qobject_cast<MainWindow*>(w) != nullptr; });
    }

    std::string m_app;
    std::unique_ptr<webtask::Paths> m_paths;
    std::vector<pid_t> m_children;
};

TEST_F(ProgramEntryTest, SecondStartSignalsTheFirstAndExitsTwo) {
    const pid_t first = start();
    ASSERT_TRUE(qk::test::waitFor([&] { return holdsLock(first, *m_paths); }))
        << "the first instance never took the lock";
    EXPECT_EQ(modeOf(m_paths->USER_DIR), 0700);
    EXPECT_EQ(modeOf(m_paths->LOCK_FILE), 0600);

    // Held still, the first instance cannot consume the signal before it is
    // read here.
    ::kill(first, SIGSTOP);
    EXPECT_EQ(exitCode(start()), 2);
    EXPECT_EQ(qk::test::Sandbox::read(toUtf8(m_paths->APP_ACTIVED_FILE)), "ACTIVED");
    ::kill(first, SIGCONT);
    EXPECT_TRUE(qk::test::waitFor([&] { return !SingleInstance::isSignalled(*m_paths); }))
        << "the first instance did not answer the signal";

    // A killed first instance leaves its lock file, which blocks nobody.
    ::kill(first, SIGKILL);
    EXPECT_EQ(exitCode(first), -1);
    EXPECT_TRUE(qk::core::File::exists(m_paths->LOCK_FILE));
    const pid_t third = start();
    // Holding the lock, it runs as the one instance: a start that took the
    // stale file for a running instance would have left with 2 instead.
    EXPECT_TRUE(qk::test::waitFor([&] { return holdsLock(third, *m_paths); }));
    EXPECT_EQ(::waitpid(third, nullptr, WNOHANG), 0) << "the third start did not run";
}

// Started from a temporary folder (an archive opened in place), in any
// letter case: the message, then 0, and no window was ever built.
TEST_F(ProgramEntryTest, StartFromATemporaryFolderSaysUnpackFirstAndEndsWithZeroBeforeAnyWindow) {
    QString caption;
    QString text;
    bool windowSeen = true;
    qk::test::ModalDriver driver([&](QWidget* dialog) {
        caption = dialog->findChild<QLabel*>(QStringLiteral("labelCaption"))->text();
        text = dialog->findChild<QLabel*>(QStringLiteral("labelInfo"))->text();
        windowSeen = mainWindowExists();
        dialog->close();
    });
    EXPECT_EQ(ProgramEntry::runWindow(*m_paths, qk::core::String(u"/home/u/Downloads/TEMP/zolv/ZOLV")), 0);
    ASSERT_TRUE(driver.fired());
    EXPECT_EQ(caption, QStringLiteral("提示"));
    EXPECT_EQ(text, QStringLiteral("提示：请先解压全部文件再运行。"));
    EXPECT_FALSE(windowSeen);
    EXPECT_FALSE(mainWindowExists());
}

// From an installed place the window shows, and the event loop's result is
// the program's.
TEST_F(ProgramEntryTest, StartFromAnInstalledPlaceShowsTheWindowAndGivesTheLoopsResult) {
    ASSERT_TRUE(qk::test::makeSandboxFolders(*m_paths));
    bool windowShown = false;
    QTimer::singleShot(0, [&windowShown] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            windowShown = windowShown || (qobject_cast<MainWindow*>(w) != nullptr && w->isVisible());
        }
        QCoreApplication::exit(5);
    });
    EXPECT_EQ(ProgramEntry::runWindow(*m_paths, qk::core::String(u"/home/u/Games/.zolv/ZOLV")), 5);
    EXPECT_TRUE(windowShown);
    EXPECT_FALSE(mainWindowExists());
}

} // namespace
