#pragma once

#include <string>
#include <vector>

#include "core/String.h"
#include "tests/webtask/tools/service_cli/CliCommand.h"

namespace qk::cli {

// The commands of qk_service_cli and the parse of a command line into calls.
// Each group of commands has a function that adds its commands to the table
// (see AllCommands.h); the table keeps them in the order they were added.
class CommandTable {
public:
    // One parsed command and its arguments (UTF-8 from the command line).
    struct Call {
        const CliCommand* command = nullptr;
        CliArgs args;
    };

    void add(CliCommand command);
    // Null when no command has that name.
    const CliCommand* find(const std::string& name) const;

    // The words after the options, split into calls. False, with the reason
    // in *error, for an unknown command, a missing argument or no command at
    // all; nothing has run then.
    bool parse(const std::vector<std::string>& words, std::vector<Call>* calls, std::string* error) const;
    // One line per command: name, arguments and help.
    std::string usage() const;

private:
    std::vector<CliCommand> m_commands;
};

} // namespace qk::cli
