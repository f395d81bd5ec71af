// qk_forward_cli <tunnel server host:port> <tunnel key> <local port>
//
// Runs one forward through the facade, prints the engine's log lines and,
// every 5 s, the delay and the number of relayed connections. SIGINT or
// SIGTERM stops the forward cleanly (the unbind included) and exits 0.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <pthread.h>

#include "core/Array.h"
#include "core/Binary.h"
#include "core/String.h"
#include "core/lang/Console.h"
#include "core/platform/ProcessInit.h"
#include "net/socket/NetworkInit.h"
#include "webtask/task/GameForward.h"

namespace {

qk::core::String fromUtf8(const char* text) {
    return qk::core::Binary(text).toString();
}

void printStatus(webtask::GameForward& forward) {
    qk::core::Array<webtask::ForwardConnection> connections;
    std::string count = forward.connections(connections) ? std::to_string(connections.count()) : "?";
    std::string line = "delay " + std::to_string(forward.delay()) + " ms, connections " + count;
    qk::core::Console::println(fromUtf8(line.c_str()));
}

} // namespace

int main(int argc, char** argv) {
    qk::core::platform::initProcess();
    qk::net::initNetwork();
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <server host:port> <tunnel key> <local port>\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    long port = std::strtol(argv[3], &end, 10);
    if (end == argv[3] || *end != '\0' || port < 0 || port > 65535) {
        std::fprintf(stderr, "invalid local port: %s\n", argv[3]);
        return 2;
    }

    // Blocked before any thread exists, so every thread inherits the mask
    // and the signals arrive only through sigtimedwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    webtask::GameForward forward;
    if (!forward.start(fromUtf8(argv[1]), fromUtf8(argv[2]), static_cast<int>(port))) {
        std::fprintf(stderr, "the forward did not start\n");
        return 1;
    }
    const timespec statusInterval{5, 0};
    for (;;) {
        int signal = sigtimedwait(&stopSignals, nullptr, &statusInterval);
        if (signal == SIGINT || signal == SIGTERM) {
            break;
        }
        if (signal < 0) {
            printStatus(forward);
        }
    }
    forward.stop();
    std::fflush(stdout);
    return 0;
}
