// A program that runs a game server through the launcher and then waits to be
// killed, for the test that the server never outlives the program:
//   qk_launcher_host JAVA JAR
// starts JAVA -jar JAR from a thread that ends at once (the parent-death
// signal must not belong to that thread), waits until the thread is gone
// from the system, then sends the server "list" and waits for its answer, so
// that a signal sent at the thread's end would have arrived. Then it prints
// "server PID is hosted" (the server's process id) and copies the server's console to
// its standard output until it is killed. Exit code 1 when the server does
// not start or does not answer.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

#include "core/Binary.h"
#include "core/String.h"
#include "webtask/service/McServerLauncher.h"

namespace {

using qk::core::String;

String text(const char* utf8) {
    return qk::core::Binary(utf8).toString();
}

void print(const String& line) {
    const qk::core::Binary bytes = line.toBinary();
    std::fwrite(bytes.data(), 1, static_cast<size_t>(bytes.length()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool taskGone(long tid) {
    return access(("/proc/self/task/" + std::to_string(tid)).c_str(), F_OK) != 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const String java = text(argv[1]);
    webtask::McServerLauncher launcher(String(u"\"") + java + u"\" ");
    bool started = false;
    long tid = 0;
    std::thread starter([&] {
        tid = static_cast<long>(syscall(SYS_gettid));
        started = launcher.start(text(argv[2]), String());
    });
    starter.join();
    if (!started) {
        return 1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!taskGone(tid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    launcher.writeLine(String(u"list"));
    bool answered = false;
    while (!answered && launcher.isRunning() && std::chrono::steady_clock::now() < deadline) {
        const String line = launcher.readLine();
        if (line.isEmpty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        print(line);
        answered = line.indexOf(String(u"There are ")) >= 0;
    }
    if (!answered) {
        return 1;
    }
    std::printf("server %d is hosted\n", launcher.pid());
    std::fflush(stdout);
    for (;;) {
        const String line = launcher.readLine();
        if (line.isEmpty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else {
            print(line);
        }
    }
}
