// A stand-in for the Java runtime and a game server, for the tests of the
// Java probes, the game-server launcher and the windows above them. Plain C++
// without our libraries, so that what it does cannot depend on the code under
// test. Tests copy it into a temporary Java home as bin/java and write its
// settings beside it, in bin/fake_java.cfg: one "key=value" a line, "#" starts
// a comment line; a missing file or key keeps the default.
//
// How it is called (as a real runtime would be):
//   java [-Xmx<size>] [other -options...] -version
//       prints the banner and two more lines to standard error, exits 0.
//   java [-Xmx<size>] [other -options...] -jar JAR [server arguments...]
//       JAR must exist (relative to the working folder), else
//       "Error: Unable to access jarfile JAR" and exit 1; then runs the fake
//       game server below.
//   A -Xmx above max_heap_mb makes either form print "Error occurred during
//   initialization of VM" and "Could not reserve enough space for object heap"
//   to standard error and exit 1. Sizes take the suffixes k, m, g (any case) or
//   none (bytes).
//
// Settings for -version:
//   banner=TEXT            first line; default: openjdk version "1.8.0_392"
//   max_heap_mb=N          largest -Xmx accepted, in MB; 0 (default): any
//   version_hang_ms=N      sleeps that long before printing (a hanging runtime)
//   version_flood_bytes=N  prints N bytes of filler lines before the banner
//
// Settings of the fake game server (log lines go to standard output, each
// "[HH:MM:SS] [Server thread/INFO]: ..." and flushed at once):
//   port=N                 TCP port to listen on; default 25565; 0: any free one
//   bind=ADDRESS           0.0.0.0 (default), 127.0.0.1, :: or ::1
//   v6only=1               an IPv6 bind accepts no IPv4 (default 0: dual stack)
//   web_port=below         also listens, before the ready line, on the first
//                          free TCP port below the game port (a plug-in's web
//                          map) and logs "Web map on *:N"
//   start_delay_ms=N       pause before listening and the ready line
//   version_name=TEXT      game version in the first log line; default 1.7.10
//   ready_text=TEXT        the text of the ready line; default
//                          Done (1.234s)! For help, type "help" or "?"
//   flood_lines=N          N numbered lines right after the ready line; then
//                          "flooded" in the record file (for a test that runs
//                          no events meanwhile and so cannot see the lines)
//   flood_per_second=N     numbered lines at that rate after the ready line...
//   flood_seconds=N        ...for that long; 0 (default): until the end
//   crash_after_ms=N       N ms after the ready line: prints crash_tail without
//                          a line feed and exits with crash_code
//   crash_tail=TEXT        default: [Server thread/ERROR]: Encountered an unexpected exception
//                          (in ready_text and crash_tail, \n and \r stand for
//                          a line feed and a carriage return)
//   crash_code=N           default 1
//   ignore_stop=1          logs "stop" but goes on running
//   stop_delay_ms=N        pause between "Stopping server" and the exit
//   SIGTERM (as a Java server's shutdown hook): records "signal:TERM", logs
//   "Stopping server" and "Saving worlds" and exits with 143, unless
//   ignore_term=1          records the signal and goes on running
//   term_delay_ms=N        pause between "Saving worlds" and that exit
//   max_life_ms=N          exits with 3 after that long, so a test that dies
//                          never leaves it behind; default 300000, 0: never
//   record=PATH            appends to that file, per start: "arg:" and each
//                          argument (argv[0] excluded), "cwd:" and the working
//                          folder, then "command:" and each line read from
//                          standard input (a carriage return shown as \r),
//                          and "exit:" and the code at the end
//
// Console commands (lines on standard input; a trailing "\r" is ignored):
//   stop                   "Stopping server", "Saving worlds", exit 0
//   crash                  as crash_after_ms, at once
//   hang [MS]              stops reading standard input, for MS ms or for good
//                          (a hung server); "Not reading the console" is logged
//   list                   "There are N/20 players online:" and the names
//   say TEXT               "[Server] TEXT"
//   tell NAME TEXT         "You whisper to NAME: TEXT"; the player receives
//                          "tell TEXT"
//   kick NAME              the player receives "kicked" and is dropped:
//                          "Kicked NAME from the game", "NAME lost connection:
//                          Kicked by an operator", "NAME left the game"
//   (empty line)           nothing
//   anything else          Unknown command "TEXT"
// Players: a TCP client that connects and sends its name and a line feed
// joins ("NAME[/ADDRESS:PORT] logged in with entity id N at (...)" and
// "NAME joined the game"; an IPv6 address is written in brackets) and
// receives "welcome NAME"; when it closes: "NAME lost connection:
// Disconnected" and "NAME left the game".
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::map<std::string, std::string> g_settings;
std::string g_record;
volatile sig_atomic_t g_terminate = 0;

void onTerminate(int) {
    g_terminate = 1;
}

std::string setting(const std::string& key, const std::string& fallback) {
    auto found = g_settings.find(key);
    return found == g_settings.end() ? fallback : found->second;
}

long long number(const std::string& key, long long fallback) {
    auto found = g_settings.find(key);
    return found == g_settings.end() ? fallback : std::atoll(found->second.c_str());
}

// "\n" and "\r" in a setting's text.
std::string unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'r')) {
            out += text[++i] == 'n' ? '\n' : '\r';
        } else {
            out += text[i];
        }
    }
    return out;
}

void loadSettings() {
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) {
        return;
    }
    std::string dir(self, static_cast<size_t>(n));
    dir = dir.substr(0, dir.rfind('/'));
    std::ifstream in(dir + "/fake_java.cfg");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        size_t eq = line.find('=');
        if (eq != std::string::npos) {
            g_settings[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    g_record = setting("record", "");
}

void record(const std::string& line) {
    if (g_record.empty()) {
        return;
    }
    std::ofstream out(g_record, std::ios::app);
    out << line << "\n";
}

void quit(int code) {
    record("exit:" + std::to_string(code));
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

void sleepMs(long long ms) {
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

// -Xmx sizes in MB (rounded down); -1 when not a size.
long long heapMb(const std::string& text) {
    if (text.empty()) {
        return -1;
    }
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    std::string suffix(end);
    if (suffix == "k" || suffix == "K") {
        return value / 1024;
    }
    if (suffix == "m" || suffix == "M") {
        return value;
    }
    if (suffix == "g" || suffix == "G") {
        return value * 1024;
    }
    if (suffix.empty()) {
        return value / (1024 * 1024);
    }
    return -1;
}

void checkHeap(const std::vector<std::string>& options) {
    long long limit = number("max_heap_mb", 0);
    for (const std::string& option : options) {
        if (option.rfind("-Xmx", 0) != 0) {
            continue;
        }
        long long mb = heapMb(option.substr(4));
        if (mb < 0) {
            std::fprintf(stderr, "Invalid maximum heap size: %s\n", option.c_str());
            std::fprintf(stderr, "Error: Could not create the Java Virtual Machine.\n");
            quit(1);
        }
        if (limit > 0 && mb > limit) {
            std::fprintf(stderr, "Error occurred during initialization of VM\n");
            std::fprintf(stderr, "Could not reserve enough space for %lldKB object heap\n", mb * 1024);
            quit(1);
        }
    }
}

int printVersion() {
    sleepMs(number("version_hang_ms", 0));
    long long flood = number("version_flood_bytes", 0);
    std::string filler(79, 'x');
    filler += '\n';
    for (long long done = 0; done < flood; done += static_cast<long long>(filler.size())) {
        std::fwrite(filler.data(), 1, filler.size(), stderr);
    }
    std::string banner = setting("banner", "openjdk version \"1.8.0_392\"");
    std::fprintf(stderr, "%s\n", banner.c_str());
    std::fprintf(stderr, "OpenJDK Runtime Environment (build 1.8.0_392-b08)\n");
    std::fprintf(stderr, "OpenJDK 64-Bit Server VM (build 25.392-b08, mixed mode)\n");
    quit(0);
    return 0;
}

// ---- the fake game server ----

struct Player {
    int fd = -1;
    std::string name;
    std::string address;
    std::string pending;
    bool joined = false;
};

class Server {
public:
    int run();

private:
    void _log(const std::string& text, const char* thread = "Server thread", const char* level = "INFO");
    bool _listenSocket();
    void _accept();
    void _readPlayer(Player& player);
    void _dropPlayer(size_t index, bool kicked);
    void _command(const std::string& line);
    void _crash();
    void _flood(Clock::time_point now);
    int _timeoutMs(Clock::time_point now) const;

    bool _listenWeb(int gamePort);

    int m_listen = -1;
    int m_web = -1;
    // While now is before it, standard input is not read.
    Clock::time_point m_hungUntil;
    std::vector<Player> m_players;
    std::string m_input;
    bool m_inputOpen = true;
    int m_entity = 100;
    long long m_flooded = 0;
    Clock::time_point m_ready;
    Clock::time_point m_started = Clock::now();
};

void Server::_log(const std::string& text, const char* thread, const char* level) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::printf("[%02d:%02d:%02d] [%s/%s]: %s\n", local.tm_hour, local.tm_min, local.tm_sec, thread, level,
                text.c_str());
    std::fflush(stdout);
}

bool Server::_listenSocket() {
    std::string bind = setting("bind", "0.0.0.0");
    int port = static_cast<int>(number("port", 25565));
    bool v6 = bind.find(':') != std::string::npos;
    m_listen = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0) {
        return false;
    }
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    int rc = -1;
    if (v6) {
        int only = number("v6only", 0) != 0 ? 1 : 0;
        setsockopt(m_listen, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof(only));
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(static_cast<uint16_t>(port));
        if (inet_pton(AF_INET6, bind.c_str(), &address.sin6_addr) != 1) {
            return false;
        }
        rc = ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (inet_pton(AF_INET, bind.c_str(), &address.sin_addr) != 1) {
            return false;
        }
        rc = ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    return rc == 0 && listen(m_listen, 16) == 0;
}

int Server::run() {
    signal(SIGPIPE, SIG_IGN);
    // Without SA_RESTART: the poll below returns at once for the signal.
    struct sigaction terminate {};
    terminate.sa_handler = onTerminate;
    sigemptyset(&terminate.sa_mask);
    sigaction(SIGTERM, &terminate, nullptr);
    _log("Starting minecraft server version " + setting("version_name", "1.7.10"));
    _log("Loading properties");
    _log("Default game type: SURVIVAL");
    sleepMs(number("start_delay_ms", 0));
    if (!_listenSocket()) {
        _log("**** FAILED TO BIND TO PORT!", "Server thread", "WARN");
        _log("The exception was: " + std::string(std::strerror(errno)), "Server thread", "WARN");
        quit(1);
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof(bound);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&bound), &length);
    int port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                 : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    _log("Starting Minecraft server on *:" + std::to_string(port));
    if (setting("web_port", "") == "below" && !_listenWeb(port)) {
        _log("**** FAILED TO BIND THE WEB MAP'S PORT!", "Server thread", "WARN");
        quit(1);
    }
    _log("Preparing level \"world\"");
    _log(unescaped(setting("ready_text", "Done (1.234s)! For help, type \"help\" or \"?\"")));
    m_ready = Clock::now();
    for (long long i = 0, n = number("flood_lines", 0); i < n; ++i) {
        _log("flood line " + std::to_string(i + 1));
    }
    if (number("flood_lines", 0) > 0) {
        record("flooded");
    }
    for (;;) {
        if (g_terminate != 0) {
            g_terminate = 0;
            record("signal:TERM");
            if (number("ignore_term", 0) == 0) {
                _log("Stopping server");
                _log("Saving worlds");
                sleepMs(number("term_delay_ms", 0));
                quit(143);
            }
        }
        Clock::time_point now = Clock::now();
        long long life = number("max_life_ms", 300000);
        if (life > 0 && now - m_started >= std::chrono::milliseconds(life)) {
            quit(3);
        }
        long long crashAfter = number("crash_after_ms", -1);
        if (crashAfter >= 0 && now - m_ready >= std::chrono::milliseconds(crashAfter)) {
            _crash();
        }
        _flood(now);
        std::vector<pollfd> fds;
        fds.push_back({m_inputOpen && now >= m_hungUntil ? 0 : -1, POLLIN, 0});
        fds.push_back({m_listen, POLLIN, 0});
        for (const Player& player : m_players) {
            fds.push_back({player.fd, POLLIN, 0});
        }
        int ready = poll(fds.data(), fds.size(), _timeoutMs(now));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            quit(1);
        }
        // The players first, while the list is still the one polled: a
        // command (kick) or an accept below changes it.
        for (size_t i = m_players.size(); i-- > 0;) {
            if (fds[2 + i].revents != 0) {
                _readPlayer(m_players[i]);
                if (m_players[i].fd < 0) {
                    _dropPlayer(i, false);
                }
            }
        }
        if (fds[0].revents != 0) {
            char buffer[4096];
            ssize_t n = read(0, buffer, sizeof(buffer));
            if (n <= 0) {
                // Like a real server: the console is gone, the game goes on.
                m_inputOpen = false;
            } else {
                m_input.append(buffer, static_cast<size_t>(n));
                size_t end;
                while ((end = m_input.find('\n')) != std::string::npos) {
                    std::string line = m_input.substr(0, end);
                    m_input.erase(0, end + 1);
                    std::string shown;
                    for (char c : line) {
                        shown += c == '\r' ? std::string("\\r") : std::string(1, c);
                    }
                    record("command:" + shown);
                    if (!line.empty() && line.back() == '\r') {
                        line.pop_back();
                    }
                    _command(line);
                }
            }
        }
        if (fds[1].revents != 0) {
            _accept();
        }
    }
}

bool Server::_listenWeb(int gamePort) {
    for (int port = gamePort - 1; port > 1024; --port) {
        m_web = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(m_web, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            listen(m_web, 16) == 0) {
            _log("Web map on *:" + std::to_string(port), "Dynmap");
            return true;
        }
        close(m_web);
        m_web = -1;
    }
    return false;
}

int Server::_timeoutMs(Clock::time_point now) const {
    if (number("flood_per_second", 0) > 0) {
        return 1;
    }
    long long crashAfter = number("crash_after_ms", -1);
    if (crashAfter >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        m_ready + std::chrono::milliseconds(crashAfter) - now)
                        .count();
        return static_cast<int>(std::clamp<long long>(left, 0, 100));
    }
    return 100;
}

void Server::_flood(Clock::time_point now) {
    long long rate = number("flood_per_second", 0);
    if (rate <= 0) {
        return;
    }
    long long seconds = number("flood_seconds", 0);
    double elapsed = std::chrono::duration<double>(now - m_ready).count();
    if (seconds > 0 && elapsed > static_cast<double>(seconds)) {
        elapsed = static_cast<double>(seconds);
    }
    long long due = static_cast<long long>(elapsed * static_cast<double>(rate));
    // A bounded batch per pass keeps the console and the players served.
    for (int batch = 0; m_flooded < due && batch < 5000; ++batch) {
        ++m_flooded;
        _log("flood line " + std::to_string(m_flooded));
    }
}

void Server::_crash() {
    std::string tail =
        unescaped(setting("crash_tail", "[Server thread/ERROR]: Encountered an unexpected exception"));
    std::fwrite(tail.data(), 1, tail.size(), stdout);
    quit(static_cast<int>(number("crash_code", 1)));
}

void Server::_accept() {
    sockaddr_storage peer{};
    socklen_t length = sizeof(peer);
    int fd = ::accept4(m_listen, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    char text[INET6_ADDRSTRLEN] = {};
    std::string address;
    int port = 0;
    if (peer.ss_family == AF_INET6) {
        auto* six = reinterpret_cast<sockaddr_in6*>(&peer);
        port = ntohs(six->sin6_port);
        if (IN6_IS_ADDR_V4MAPPED(&six->sin6_addr)) {
            inet_ntop(AF_INET, &six->sin6_addr.s6_addr[12], text, sizeof(text));
            address = text;
        } else {
            inet_ntop(AF_INET6, &six->sin6_addr, text, sizeof(text));
            address = std::string("[") + text + "]";
        }
    } else {
        auto* four = reinterpret_cast<sockaddr_in*>(&peer);
        port = ntohs(four->sin_port);
        inet_ntop(AF_INET, &four->sin_addr, text, sizeof(text));
        address = text;
    }
    Player player;
    player.fd = fd;
    player.address = address + ":" + std::to_string(port);
    m_players.push_back(player);
}

void Server::_readPlayer(Player& player) {
    char buffer[1024];
    ssize_t n = read(player.fd, buffer, sizeof(buffer));
    if (n <= 0) {
        close(player.fd);
        player.fd = -1;
        return;
    }
    if (player.joined) {
        return;
    }
    player.pending.append(buffer, static_cast<size_t>(n));
    size_t end = player.pending.find('\n');
    if (end == std::string::npos) {
        return;
    }
    player.name = player.pending.substr(0, end);
    if (!player.name.empty() && player.name.back() == '\r') {
        player.name.pop_back();
    }
    player.joined = true;
    _log("UUID of player " + player.name + " is 00000000-0000-0000-0000-000000000000",
         "User Authenticator #1");
    _log(player.name + "[/" + player.address + "] logged in with entity id " + std::to_string(m_entity++) +
         " at (-10.5, 64.0, 20.5)");
    _log(player.name + " joined the game");
    std::string welcome = "welcome " + player.name + "\n";
    send(player.fd, welcome.data(), welcome.size(), MSG_NOSIGNAL);
}

void Server::_dropPlayer(size_t index, bool kicked) {
    Player player = m_players[index];
    m_players.erase(m_players.begin() + static_cast<long>(index));
    if (player.fd >= 0) {
        close(player.fd);
    }
    if (!player.joined) {
        return;
    }
    if (kicked) {
        // As a real server, the kick is followed by the lost connection.
        _log("Kicked " + player.name + " from the game");
        _log(player.name + " lost connection: Kicked by an operator");
    } else {
        _log(player.name + " lost connection: Disconnected");
    }
    _log(player.name + " left the game");
}

void Server::_command(const std::string& line) {
    std::string word = line.substr(0, line.find(' '));
    std::string rest = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
    if (line.empty()) {
        return;
    }
    if (word == "stop") {
        _log("Stopping server");
        if (number("ignore_stop", 0) != 0) {
            return;
        }
        _log("Saving worlds");
        sleepMs(number("stop_delay_ms", 0));
        quit(0);
    } else if (word == "crash") {
        _crash();
    } else if (word == "hang") {
        _log("Not reading the console");
        // For good: as long as the fake may live at all.
        m_hungUntil = Clock::now() +
                      std::chrono::milliseconds(rest.empty() ? 24LL * 3600 * 1000 : std::atoll(rest.c_str()));
    } else if (word == "list") {
        std::string names;
        int online = 0;
        for (const Player& player : m_players) {
            if (player.joined) {
                names += (online++ > 0 ? ", " : "") + player.name;
            }
        }
        _log("There are " + std::to_string(online) + "/20 players online:");
        _log(names);
    } else if (word == "say") {
        _log("[Server] " + rest);
    } else if (word == "tell") {
        std::string name = rest.substr(0, rest.find(' '));
        std::string text = rest.find(' ') == std::string::npos ? "" : rest.substr(rest.find(' ') + 1);
        for (const Player& player : m_players) {
            if (player.joined && player.name == name) {
                std::string message = "tell " + text + "\n";
                send(player.fd, message.data(), message.size(), MSG_NOSIGNAL);
            }
        }
        _log("You whisper to " + name + ": " + text);
    } else if (word == "kick") {
        for (size_t i = 0; i < m_players.size(); ++i) {
            if (m_players[i].joined && m_players[i].name == rest) {
                send(m_players[i].fd, "kicked\n", 7, MSG_NOSIGNAL);
                _dropPlayer(i, true);
                return;
            }
        }
        _log("That player cannot be found");
    } else {
        _log("Unknown command \"" + line + "\"");
    }
}

} // namespace

int main(int argc, char** argv) {
    loadSettings();
    std::vector<std::string> options;
    char cwd[4096] = {};
    for (int i = 1; i < argc; ++i) {
        record(std::string("arg:") + argv[i]);
    }
    record(std::string("cwd:") + (getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : ""));
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-version") {
            checkHeap(options);
            return printVersion();
        }
        if (arg == "-jar") {
            checkHeap(options);
            if (i + 1 >= argc) {
                std::fprintf(stderr, "Error: -jar needs the name of a jar file\n");
                quit(1);
            }
            struct stat info {};
            if (stat(argv[i + 1], &info) != 0 || !S_ISREG(info.st_mode)) {
                std::printf("Error: Unable to access jarfile %s\n", argv[i + 1]);
                quit(1);
            }
            Server server;
            return server.run();
        }
        options.push_back(arg);
    }
    std::fprintf(stderr, "Usage: java [-options] -jar jarfile [args...]\n");
    quit(1);
    return 1;
}
