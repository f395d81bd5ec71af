// The upgrader program: update check, upgrade and batch download for the
// main program, driven by its command line and answering by exit code.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QString>
#include <QtGlobal>

#include "core/Array.h"
#include "core/Path.h"
#include "core/String.h"
#include "core/lang/Thread.h"
#include "core/platform/Environment.h"
#include "core/platform/FileSystem.h"
#include "core/platform/ParentProcess.h"
#include "core/platform/ProcessInit.h"
#include "core/platform/StopSignals.h"
#include "net/socket/NetworkInit.h"
#include "ui/common/QtText.h"
#include "upgrader/ExitCode.h"
#include "upgrader/UpgraderJob.h"
#include "upgrader/UpgraderOptions.h"
#include "upgrader/window/UpgraderWindow.h"
#include "webtask/util/UpgraderCommand.h"

namespace {

using qk::core::String;
using qk::upgrader::ExitCode;
using qk::upgrader::UpgraderJob;
using qk::upgrader::UpgraderOptions;
using qk::upgrader::UpgraderWindow;

// How long a failure stays on screen; scripts and tests shorten it.
const char* const LINGER_VARIABLE = "QK_UPGRADER_LINGER_MS";

void printError(const String& text) {
    if (text.isEmpty()) {
        return;
    }
    const qk::core::Binary bytes = text.toBinary();
    std::fprintf(stderr, "Upgrader: %s\n", bytes.data());
}

int lingerMs() {
    const char* value = std::getenv(LINGER_VARIABLE);
    if (value == nullptr || *value == '\0') {
        return UpgraderWindow::DEFAULT_LINGER_MS;
    }
    return std::max(0, std::atoi(value));
}

// Without any display the window cannot open, and Qt would end the program;
// the work is the same without a window to see.
void chooseOffscreenWithoutDisplay() {
    const bool hasDisplay = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (!hasDisplay && std::getenv("QT_QPA_PLATFORM") == nullptr) {
        qk::core::platform::setEnvironmentVariable("QT_QPA_PLATFORM", "offscreen");
    }
}

// Ctrl-C or a SIGTERM is a cancel like the button's: the job removes its
// partial files before the program ends.
class StopWatcher {
public:
    explicit StopWatcher(UpgraderJob* job) {
        m_thread.start([this, job] {
            while (!m_done) {
                if (qk::core::platform::waitForStopSignal(100)) {
                    job->cancel();
                }
            }
        });
    }
    ~StopWatcher() {
        m_done = true;
        m_thread.join();
    }
    StopWatcher(const StopWatcher&) = delete;
    StopWatcher& operator=(const StopWatcher&) = delete;

private:
    std::atomic<bool> m_done{false};
    qk::core::Thread m_thread;
};

QtMessageHandler previousHandler = nullptr;

// The offscreen platform notes on every resize that it keeps no size hints:
// a limit of that platform, not news for whoever reads our error output.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QStringLiteral("This plugin does not support propagateSizeHints"))) {
        return;
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv) {
    // Noted first: the caller of an upgrade may end at any moment from now.
    qk::core::platform::ParentProcess caller;
    qk::core::platform::initProcess();
    // Before any thread exists, so that every thread inherits the mask.
    qk::core::platform::blockStopSignals();
    qk::net::initNetwork();
    qk::core::Array<String> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(qk::core::Path::fromNative(argv[i]));
    }
    UpgraderOptions options;
    if (!options.parse(arguments)) {
        printError(options.error());
        return ExitCode::BAD_COMMAND_LINE;
    }
    UpgraderJob job(options);
    // The program restarted after an upgrade finds its old self still
    // closing, and holding the single-instance lock, unless it waits. Any
    // other caller may be waiting for us: no wait for that one.
    const std::string run = qk::core::platform::realPath(qk::core::Path::toNative(options.run));
    if (!run.empty() && run == caller.executable()) {
        job.setCallerWait([&caller](int limitMs) { caller.waitForEnd(limitMs); });
    }
    StopWatcher watcher(&job);
    // The update check runs hidden behind the main program's own waiting
    // dialog: no window of ours.
    if (options.action == webtask::UpgraderCommand::COMPARE_ACTION) {
        const int code = job.run();
        printError(job.snapshot().message);
        return code;
    }

    chooseOffscreenWithoutDisplay();
    previousHandler = qInstallMessageHandler(quietHandler);
    QApplication app(argc, argv);
    UpgraderWindow window(&job, toQString(options.caption), toQString(options.color), lingerMs());
    window.show();
    qk::core::Thread worker;
    if (!worker.start([&job] { job.run(); })) {
        printError(String(u"无法启动工作线程"));
        return ExitCode::DOWNLOAD_FAILED;
    }
    // The window closes only once the job has ended.
    app.exec();
    worker.join();
    const qk::upgrader::JobSnapshot result = job.snapshot();
    if (result.exitCode != ExitCode::OK) {
        printError(result.message);
    }
    return result.exitCode;
}
