// Console flood benchmark: the whole window (main window, console and players
// pages) with the fake game server of the tests printing a steady flood of
// console lines, by default 20,000 a second for a minute. Figures:
//   - the event loop's latency: a probe thread posts a call to the GUI
//     thread every 10 ms and the GUI thread notes how late it ran it
//     (percentiles and the worst), during the flood;
//   - the window process's peak resident memory (VmHWM), and before the flood;
//   - lines shown, lines dropped by the pump (the flood lines that never
//     reached the view), lines the server printed.
// Offscreen unless QT_QPA_PLATFORM says otherwise; every file goes to a
// temporary folder that is removed at the end.
//
// Usage: bench_ConsoleFloodBench [--rate N] [--seconds N] [--java PATH]
//   --java: the fake runtime (default: the tests' build of qk_fake_java
//   beside this build's bench folder).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QMetaObject>
#include <QTimer>

#include "core/String.h"
#include "core/platform/ProcessInit.h"
#include "ui/app/FontSubstitutions.h"
#include "ui/app/MainWindow.h"
#include "ui/common/QtText.h"
#include "ui/console/ConsoleForm.h"
#include "ui/logic/app/ListenerHub.h"
#include "util/Properties.h"
#include "webtask/service/McServerLauncher.h"
#include "webtask/util/Paths.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    long long rate = 20000;
    long long seconds = 60;
    std::string java;
};

std::string selfDir() {
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string(".");
    return self.substr(0, self.rfind('/'));
}

bool parse(int argc, char** argv, Options* options) {
    options->java = selfDir() + "/../tests/webtask/service/tools/qk_fake_java";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        if (arg == "--rate") {
            options->rate = std::atoll(argv[++i]);
        } else if (arg == "--seconds") {
            options->seconds = std::atoll(argv[++i]);
        } else if (arg == "--java") {
            options->java = argv[++i];
        } else {
            return false;
        }
    }
    return options->rate > 0 && options->seconds > 0;
}

// kB from a line of /proc/self/status ("VmHWM:   123456 kB").
long long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::atoll(line.c_str() + std::strlen(key));
        }
    }
    return -1;
}

qk::core::String text(const std::string& utf8) {
    return fromQString(QString::fromStdString(utf8));
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t index =
        std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[index];
}

// Runs the event loop, as the program does, until done holds (looked at
// every 50 ms) or the limit passes.
void runLoop(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QEventLoop loop;
    QTimer check;
    const auto deadline = Clock::now() + limit;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || Clock::now() >= deadline) {
            loop.quit();
        }
    });
    check.start(50);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, &options)) {
        std::fprintf(stderr, "usage: bench_ConsoleFloodBench [--rate N] [--seconds N] [--java PATH]\n");
        return 2;
    }
    if (access(options.java.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "the fake runtime is missing: %s (build the tests, or pass --java)\n",
                     options.java.c_str());
        return 1;
    }
    qk::core::platform::initProcess();
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    char rootBuffer[] = "/tmp/zolv-flood-XXXXXX";
    if (mkdtemp(rootBuffer) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string root = rootBuffer;
    namespace fs = std::filesystem;
    fs::create_directories(root + "/jre/bin");
    fs::copy_file(options.java, root + "/jre/bin/java");
    {
        std::ofstream cfg(root + "/jre/bin/fake_java.cfg");
        // Well beyond the flood's end, so the server outlives the figures.
        cfg << "port=0\nflood_per_second=" << options.rate << "\nflood_seconds=" << options.seconds
            << "\nmax_life_ms=" << (options.seconds + 120) * 1000 << "\n";
    }

    int status = 0;
    {
        QApplication app(argc, argv);
        FontSubstitutions::install();
        // Nothing answers on the discard port: the window's web-API calls
        // fail at once and the benchmark never reaches a service.
        const webtask::Paths paths(webtask::Paths::Roots{text(root), text(root + "/appdata"),
                                                         text(root + "/appdata"), text(root + "/temp")},
                                   qk::core::String(u"127.0.0.1:9"));
        fs::create_directories(root + "/appdata");
        fs::create_directories(root + "/temp");
        const std::string serverDir = toQString(paths.SERVER_DIR).toStdString();
        fs::create_directories(serverDir);
        std::ofstream(serverDir + "/server.jar") << "jar";
        {
            qk::util::Properties settings(paths.PROPERTIES_FILE);
            settings.set(u"java.path", text(root + "/jre/bin/java"));
            settings.set(u"java.params.xmx", u"256");
            settings.set(u"jar.path", u"server.jar");
        }
        MainWindow window(nullptr, paths);
        window.show();
        auto* console = window.findChild<ConsoleForm*>(QStringLiteral("tabConsole"));

        long long floodShown = 0;
        long long lastNumber = 0;
        bool ended = false;
        window.listeners().onOutputLine.append([&](const qk::core::String& line) {
            const int at = line.indexOf(qk::core::String(u"flood line "));
            if (at >= 0) {
                ++floodShown;
                lastNumber = std::max(lastNumber, line.substring(at + 11, line.length()).toLong());
            } else if (line.indexOf(qk::core::String(u"[Server] END")) >= 0) {
                ended = true;
            }
        });

        runLoop([] { return false; }, std::chrono::milliseconds(1500)); // the first tick's work
        const long long rssBefore = statusKb("VmRSS:");
        if (!console->launcherStart()) {
            std::fprintf(stderr, "the server did not start\n");
            status = 1;
        } else {
            // The probe: a call posted every 10 ms, noted when the GUI runs it.
            std::vector<double> latencies;
            std::atomic<bool> probing{true};
            QObject receiver;
            std::thread probe([&] {
                while (probing.load()) {
                    const auto posted = Clock::now();
                    QMetaObject::invokeMethod(
                        &receiver,
                        [&latencies, posted] {
                            latencies.push_back(
                                std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
                        },
                        Qt::QueuedConnection);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            });
            const auto start = Clock::now();
            long long peakRss = 0;
            QTimer sampler;
            QObject::connect(&sampler, &QTimer::timeout,
                             [&] { peakRss = std::max(peakRss, statusKb("VmRSS:")); });
            sampler.start(250);
            runLoop([] { return false; }, std::chrono::seconds(options.seconds));
            sampler.stop();
            probing = false;
            probe.join();
            QCoreApplication::processEvents();
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

            // The flood is over: once the pipe has drained, a last line.
            runLoop([] { return false; }, std::chrono::milliseconds(2000));
            for (int tries = 0; tries < 5 && !ended; ++tries) {
                window.sendCommand(qk::core::String(u"say END"));
                runLoop([&] { return ended; }, std::chrono::milliseconds(2000));
            }
            const long long printed = options.rate * options.seconds;
            std::printf("flood: %lld lines/s for %lld s (%lld lines), measured over %.1f s\n", options.rate,
                        options.seconds, printed, elapsed);
            std::printf(
                "event-loop latency (ms, %zu probes): p50 %.1f  p90 %.1f  p99 %.1f  p99.9 %.1f  max %.1f"
                "  (goal: p99 < 50)\n",
                latencies.size(), percentile(latencies, 0.50), percentile(latencies, 0.90),
                percentile(latencies, 0.99), percentile(latencies, 0.999),
                latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()));
            std::printf("memory (window process): resident before the flood %lld kB, peak during it %lld kB,"
                        " peak of the run (VmHWM) %lld kB\n",
                        rssBefore, peakRss, statusKb("VmHWM:"));
            std::printf(
                "lines: %lld flood lines shown, %lld dropped (%.1f %%), last seen %lld, end line %s\n",
                floodShown, printed - floodShown,
                100.0 * static_cast<double>(printed - floodShown) / static_cast<double>(printed), lastNumber,
                ended ? "seen" : "not seen");
            console->launcherStop();
        }
    }
    fs::remove_all(root);
    return status;
}
