#include "tests/webtask/tools/service_cli/ServerCommands.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "core/Any.h"
#include "core/Array.h"
#include "core/Binary.h"
#include "core/Dictionary.h"
#include "core/String.h"
#include "core/Strings.h"
#include "core/Timer.h"
#include "tests/webtask/tools/service_cli/CliSession.h"
#include "tests/webtask/tools/service_cli/CommandTable.h"
#include "tests/webtask/tools/service_cli/UpgraderSupport.h"
#include "webtask/service/Client.h"
#include "webtask/service/JavaInstallService.h"
#include "webtask/service/McServerInstallService.h"
#include "webtask/service/McServerLaunchService.h"
#include "webtask/service/McServerLauncher.h"
#include "webtask/util/Paths.h"

namespace qk::cli {

using core::Any;
using core::Array;
using core::Dictionary;
using core::String;

namespace {

// The console page's pace: output every 100 ms, the port once a second.
constexpr int PUMP_MS = 100;
constexpr int PORT_PROBE_MS = 1000;
// How long a stopping server may take before it is killed.
constexpr int STOP_LIMIT_MS = 60000;

std::atomic<bool> g_terminate{false};

// Only sets the flag, since little else is allowed inside a signal handler; serve acts on it in
// its next pass.
void _onTerminate(int) {
    g_terminate = true;
}

bool java(CliSession& session, const CliArgs&) {
    webtask::Client& client = session.client();
    // A runtime may have to be downloaded.
    UpgraderSupport::provide(client.getPaths());
    webtask::JavaInstallService service(&client);
    String home;
    if (!service.ensureJava(core::Strings(client.getPaths().JAVA_VERSIONS, u";"), &home)) {
        return session.fail(service.error());
    }
    Dictionary<Any> found;
    found[u"home"] = home;
    found[u"version"] = webtask::JavaInstallService::getJavaVersion(home);
    found[u"xmx"] = service.detectXmx(webtask::JavaInstallService::javaExe(home));
    session.print(u"java", Any(found));
    return true;
}

bool packages(CliSession& session, const CliArgs&) {
    Array<String> names;
    if (!session.client().loadResourceServers(&names)) {
        return session.fail(u"the package index cannot be fetched");
    }
    webtask::McServerInstallService service(&session.client());
    Array<Any> list;
    for (const String& name : names) {
        Dictionary<Any> entry;
        entry[u"name"] = name;
        entry[u"downloaded"] = service.isDownloaded(name);
        list.append(Any(entry));
    }
    session.print(u"packages", Any(list));
    return true;
}

bool install(CliSession& session, const CliArgs& args) {
    // The package may have to be downloaded.
    UpgraderSupport::provide(session.client().getPaths());
    webtask::McServerInstallService service(&session.client());
    if (!service.isDownloaded(args[0]) && !service.download(args[0])) {
        return session.fail(service.error());
    }
    if (!service.install(args[0])) {
        return session.fail(service.error());
    }
    Dictionary<Any> installed;
    installed[u"name"] = args[0];
    installed[u"jar"] = service.findJar();
    session.print(u"installed", Any(installed));
    return true;
}

bool uninstall(CliSession& session, const CliArgs&) {
    webtask::McServerInstallService service(&session.client());
    if (!service.uninstallCore()) {
        return session.fail(service.error());
    }
    session.print(u"uninstalled", Any(true));
    return true;
}

bool reset(CliSession& session, const CliArgs&) {
    webtask::McServerInstallService service(&session.client());
    if (!service.clearData()) {
        return session.fail(service.error());
    }
    session.print(u"reset", Any(true));
    return true;
}

// Standard input, read without blocking, cut into lines.
class InputLines {
public:
    // False once the input has ended and every line was taken.
    bool next(String* line, bool* ended) {
        // Takes a complete line from the buffer before reading more. A chunk "say hi\nst" yields
        // "say hi" and leaves "st" in m_buffer until its line feed arrives, possibly several calls
        // later.
        for (;;) {
            const std::string::size_type end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string text = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                if (!text.empty() && text.back() == '\r') {
                    text.pop_back();
                }
                *line = core::Binary(text.data(), static_cast<int>(text.size())).toString();
                return true;
            }
            if (m_ended) {
                *ended = true;
                return false;
            }
            pollfd input{0, POLLIN, 0};
            // A zero timeout makes this a mere check. Returning false with *ended untouched means
            // "nothing yet", which the caller must keep apart from the end of input.
            if (poll(&input, 1, 0) <= 0) {
                return false;
            }
            char chunk[4096];
            const ssize_t n = read(0, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) {
                return false;
            }
            if (n <= 0) {
                // A last line without its line feed still counts.
                m_ended = true;
                // The added line feed lets the search above take the remainder as an ordinary
                // line; the call after that finds the buffer empty and reports the end.
                if (!m_buffer.empty()) {
                    m_buffer.push_back('\n');
                }
                continue;
            }
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }

private:
    std::string m_buffer;
    bool m_ended = false;
};

// Drains what the launcher has ready and stops at the first empty string, so the serve loop gets
// back to its other work.
void printConsole(CliSession& session, webtask::McServerLauncher& launcher) {
    for (String line = launcher.readLine(); !line.isEmpty(); line = launcher.readLine()) {
        session.print(u"console", Any(line));
    }
}

bool serve(CliSession& session, const CliArgs&) {
    webtask::McServerLauncher launcher(String{});
    webtask::McServerLaunchService service(&session.client());
    if (!service.start(&launcher)) {
        return session.fail(service.error());
    }
    struct sigaction terminate {};
    struct sigaction previous {};
    terminate.sa_handler = _onTerminate;
    sigemptyset(&terminate.sa_mask);
    // Cleared before the handler is installed: a flag left from an earlier serve would stop this
    // server at once, and clearing it afterwards could lose a new signal.
    g_terminate = false;
    sigaction(SIGTERM, &terminate, &previous);

    InputLines input;
    core::Timer portProbe(PORT_PROBE_MS);
    int port = -1;
    bool stopping = false;
    core::Timer stopLimit(STOP_LIMIT_MS);
    while (launcher.isRunning()) {
        printConsole(session, launcher);
        // A negative port means not known yet. Once a port is found it is printed a single time
        // and the probing ends.
        if (port < 0 && portProbe.isTimeout()) {
            portProbe.restart();
            port = launcher.getPort();
            if (port >= 0) {
                session.print(u"port", Any(port));
            }
        }
        bool ended = false;
        String command;
        while (!stopping && input.next(&command, &ended)) {
            launcher.writeLine(command);
        }
        // End of input and SIGTERM lead to the same stop. Setting stopping makes sure "stop" is
        // written once and no further input is passed on.
        if (!stopping && (ended || g_terminate)) {
            stopping = true;
            // The timer was created before the loop, so without this restart the server's running
            // time would count against the 60 seconds it has to stop.
            stopLimit.restart();
            launcher.writeLine(u"stop");
        }
        if (stopping && stopLimit.isTimeout()) {
            launcher.terminate();
            break;
        }
        // Waits up to 100 ms but wakes early for input. While stopping, the descriptor is -1,
        // which poll ignores: an ended input always counts as readable and would turn the loop
        // into a busy one.
        pollfd wait{stopping ? -1 : 0, POLLIN, 0};
        poll(&wait, 1, PUMP_MS);
    }
    // Picks up lines written between the last pass and the server's exit.
    printConsole(session, launcher);
    sigaction(SIGTERM, &previous, nullptr);
    // An exit nobody asked for is a failure; one after a stop request counts as stopped, even when
    // the time limit forced it.
    if (!stopping) {
        return session.fail(u"the game server ended by itself");
    }
    session.print(u"stopped", Any(true));
    return true;
}

} // namespace

void addServerCommands(CommandTable& table) {
    table.add({"java", 0, "", "make a Java runtime ready; print its home, version and heap size", java});
    table.add({"packages", 0, "", "print the package index of the resource server with downloaded marks",
               packages});
    table.add({"install", 1, "NAME", "download the server package when missing, then install it", install});
    table.add({"uninstall", 0, "", "remove the server core (jars, bin, libraries)", uninstall});
    table.add({"reset", 0, "", "reset the server data to the defaults", reset});
    table.add({"serve", 0, "",
               "run the game server: print its console and port, pass standard input to it; "
               "end of input or SIGTERM stops it",
               serve});
}

} // namespace qk::cli
