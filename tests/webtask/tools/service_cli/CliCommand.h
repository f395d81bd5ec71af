#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/String.h"

namespace qk::cli {

class CliSession;

// A command's arguments, from the command line's UTF-8.
using CliArgs = std::vector<core::String>;

// One command of qk_service_cli: its name, its arguments and what it does.
// run prints its result through the session's output and returns true, or
// returns false after session.fail(...) with the error text.
struct CliCommand {
    // Taken by a command with a list of one or more arguments: it takes every
    // word up to the next command name.
    static constexpr int VARIADIC = -1;

    std::string name;
    // The number of arguments, or VARIADIC.
    int argCount = 0;
    // The arguments as the usage text shows them, e.g. "NAME PASSWORD".
    std::string argsUsage;
    std::string help;
    std::function<bool(CliSession& session, const CliArgs& args)> run;
};

} // namespace qk::cli
