// qk_forward_cli [--proxy https://HOST:PORT] <tunnel server host:port> <tunnel key> <local port>
//
// Runs one TCP forward to 127.0.0.1:<local port> through the engine's entry
// point, prints the engine's log lines and, every 5 s, the delay and the
// number of relayed connections. With --proxy the tunnel connection goes
// through that HTTP proxy's CONNECT. SIGINT or SIGTERM stops the forward
// cleanly (the unbind included) and exits 0.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <pthread.h>

#include "core/Array.h"
#include "core/Binary.h"
#include "core/String.h"
#include "core/lang/Console.h"
#include "core/platform/ProcessInit.h"
#include "net/socket/NetworkInit.h"
#include "webtask/task/ForwardClient.h"
#include "webtask/task/ForwardTask.h"

namespace {

qk::core::String fromUtf8(const char* text) {
    return qk::core::Binary(text).toString();
}

void printStatus(webtask::ForwardTask& task) {
    qk::core::Array<webtask::ForwardConnection> connections;
    std::string count = task.takeConnections(connections) ? std::to_string(connections.count()) : "?";
    std::string line = "delay " + std::to_string(task.delay()) + " ms, connections " + count;
    qk::core::Console::println(fromUtf8(line.c_str()));
}

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--proxy https://HOST:PORT] <server host:port> <tunnel key> <local port>\n",
                 program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    qk::core::platform::initProcess();
    qk::net::initNetwork();
    int first = 1;
    const char* proxy = "";
    if (argc > 2 && std::strcmp(argv[1], "--proxy") == 0) {
        proxy = argv[2];
        first = 3;
    }
    if (argc - first != 3) {
        return usage(argv[0]);
    }
    const char* portText = argv[first + 2];
    char* end = nullptr;
    long port = std::strtol(portText, &end, 10);
    if (end == portText || *end != '\0' || port < 0 || port > 65535) {
        std::fprintf(stderr, "invalid local port: %s\n", portText);
        return 2;
    }

    // Blocked before any thread exists, so every thread inherits the mask
    // and the signals arrive only through sigtimedwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The option the window's facade would build, plus the proxy it never
    // sets.
    webtask::ForwardOption option;
    option.server = fromUtf8(argv[first]);
    option.key = fromUtf8(argv[first + 1]);
    option.protocol = u"TCP";
    option.localAddress = fromUtf8(("127.0.0.1:" + std::to_string(port)).c_str());
    option.proxy = fromUtf8(proxy);
    qk::core::Array<webtask::ForwardOption> options;
    options.append(option);

    webtask::ForwardClient client;
    client.applyOptions(options);
    if (client.tasks().isEmpty()) {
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
            printStatus(*client.tasks()[0]);
        }
    }
    client.applyOptions(qk::core::Array<webtask::ForwardOption>());
    std::fflush(stdout);
    return 0;
}
