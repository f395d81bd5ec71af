// bench_TunnelStandIn [--bind ADDRESS] [--tunnel-port N] [--public-port N]
//
// The fast stand-in tunnel server as a program of its own: a forward engine
// (qk_forward_cli, the benchmark's engine) connects to the tunnel port and
// binds with any key; any TCP client pointed at the public port (iperf3, a
// game client) is then relayed through the engine to its local target.
// Prints the two ports, then "bound" and "tunnel closed" lines as they
// happen; SIGINT or SIGTERM ends it. Ports of 0 (the default) are picked by
// the system; the default address is 127.0.0.1.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <arpa/inet.h>

#include "bench/forward/support/StandInTunnelServer.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) {
    g_stop = 1;
}

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--bind ADDRESS] [--tunnel-port N] [--public-port N]\n", program);
    return 2;
}

bool parsePort(const char* text, uint16_t* port) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 65535) {
        return false;
    }
    *port = static_cast<uint16_t>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    uint32_t ip = bench::LOOPBACK;
    uint16_t tunnelPort = 0;
    uint16_t publicPort = 0;
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc) {
            return usage(argv[0]);
        }
        if (std::strcmp(argv[i], "--bind") == 0) {
            in_addr address{};
            if (inet_pton(AF_INET, argv[i + 1], &address) != 1) {
                return usage(argv[0]);
            }
            ip = ntohl(address.s_addr);
        } else if (std::strcmp(argv[i], "--tunnel-port") == 0) {
            if (!parsePort(argv[i + 1], &tunnelPort)) {
                return usage(argv[0]);
            }
        } else if (std::strcmp(argv[i], "--public-port") == 0) {
            if (!parsePort(argv[i + 1], &publicPort)) {
                return usage(argv[0]);
            }
        } else {
            return usage(argv[0]);
        }
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    bench::StandInTunnelServer server(ip, tunnelPort, publicPort);
    if (!server.isListening()) {
        std::fprintf(stderr, "cannot listen on the tunnel or the public port\n");
        return 1;
    }
    server.onLog = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
    std::printf("tunnel port %u\npublic port %u\n", server.tunnelPort(), server.publicPort());
    server.run(&g_stop);
    return 0;
}
