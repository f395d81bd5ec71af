// qk_service_cli [--root DIR] COMMAND [ARGS] [COMMAND [ARGS]]...
//
// Drives the application services without a window, to check them against
// the real or a stand-in account service by hand. The commands run in order
// in one process, with one context and one login. --root DIR is the program
// folder for the named paths, with the application data below DIR/appdata
// and the temporary folder DIR/temp, so nothing touches $HOME; without it the
// system's folders are used. The web API's host comes from ZOLV_API_HOST.
//
// Each command prints its result on standard output as one JSON object a
// line (a tunnel key masked, the password never); notices and message boxes
// go to standard error. Exit code 0 when every command succeeded; 1 after the
// failing command's error text on standard error (later commands do not
// run); 2 for a wrong command line.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Binary.h"
#include "core/platform/ProcessInit.h"
#include "net/socket/NetworkInit.h"
#include "tests/webtask/support/SandboxPaths.h"
#include "tests/webtask/tools/service_cli/AllCommands.h"
#include "tests/webtask/tools/service_cli/CliContext.h"
#include "tests/webtask/tools/service_cli/CliSession.h"
#include "tests/webtask/tools/service_cli/CommandTable.h"
#include "tests/webtask/tools/service_cli/UpgraderSupport.h"
#include "webtask/util/HostSettings.h"
#include "webtask/util/Paths.h"

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

int usage(const char* program, const std::string& problem, const qk::cli::CommandTable& table) {
    std::fprintf(stderr, "%s: %s\nusage: %s [--root DIR] COMMAND [ARGS] [COMMAND [ARGS]]...\ncommands:\n%s",
                 program, problem.c_str(), program, table.usage().c_str());
    return EXIT_USAGE;
}

// The named paths of the run; --root's set is also the process-wide one, so
// code that reads the process-wide paths agrees with the context.
bool pathsOf(const std::string& root, const webtask::Paths** out) {
    if (root.empty()) {
        *out = &webtask::paths();
        return true;
    }
    std::error_code ec;
    std::string absolute = std::filesystem::absolute(root, ec).lexically_normal().string();
    while (absolute.size() > 1 && absolute.back() == '/') {
        absolute.pop_back();
    }
    const webtask::Paths set = qk::test::sandboxPaths(qk::core::Binary(absolute.c_str()).toString(),
                                                      webtask::HostSettings::apiHost());
    if (ec || !webtask::installPaths(set)) {
        return false;
    }
    *out = &webtask::paths();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qk::core::platform::initProcess();
    qk::net::initNetwork();
    qk::cli::CommandTable table;
    qk::cli::addAllCommands(table);

    std::vector<std::string> words(argv + 1, argv + argc);
    std::string root;
    if (!words.empty() && words[0] == "--root") {
        if (words.size() < 2 || words[1].empty()) {
            return usage(argv[0], "--root wants a folder", table);
        }
        root = words[1];
        words.erase(words.begin(), words.begin() + 2);
    }
    std::vector<qk::cli::CommandTable::Call> calls;
    std::string problem;
    if (!table.parse(words, &calls, &problem)) {
        return usage(argv[0], problem, table);
    }

    const webtask::Paths* paths = nullptr;
    if (!pathsOf(root, &paths) || !qk::test::makeSandboxFolders(*paths)) {
        std::fprintf(stderr, "%s: cannot prepare the folders below %s\n", argv[0], root.c_str());
        return EXIT_FAILED;
    }
    qk::cli::CliContext context(*paths);
    qk::cli::CliSession session(&context);
    for (const qk::cli::CommandTable::Call& call : calls) {
        if (!call.command->run(session, call.args)) {
            qk::cli::CliContext::notice(qk::core::Binary(call.command->name.c_str()).toString() + u": " +
                                        qk::cli::UpgraderSupport::explained(session.error()));
            return EXIT_FAILED;
        }
    }
    return 0;
}
