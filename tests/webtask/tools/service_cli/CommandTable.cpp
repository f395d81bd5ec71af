/*
 * Keeps a list of commands and turns a row of words into calls on them. parse() looks a name up
 * with find(), gathers the words that belong to it, then starts again at the next name, so one
 * command line can hold several calls. The calls point at entries of the table, which must outlive
 * them and take no further add() while they are in use.
 */
#include "tests/webtask/tools/service_cli/CommandTable.h"

#include <utility>

#include "core/Binary.h"

namespace qk::cli {

void CommandTable::add(CliCommand command) {
    m_commands.push_back(std::move(command));
}

const CliCommand* CommandTable::find(const std::string& name) const {
    for (const CliCommand& command : m_commands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

bool CommandTable::parse(const std::vector<std::string>& words, std::vector<Call>* calls,
                         std::string* error) const {
    calls->clear();
    size_t at = 0;
    while (at < words.size()) {
        const CliCommand* command = find(words[at]);
        if (command == nullptr) {
            *error = "unknown command: " + words[at];
            return false;
        }
        ++at;
        Call call;
        call.command = command;
        const bool variadic = command->argCount == CliCommand::VARIADIC;
        while (at < words.size() &&
               (variadic ? find(words[at]) == nullptr : call.args.size() < size_t(command->argCount))) {
            call.args.push_back(core::Binary(words[at].c_str()).toString());
            ++at;
        }
        const size_t wanted = variadic ? 1 : size_t(command->argCount);
        if (call.args.size() < wanted) {
            *error = command->name + ": wants " + command->argsUsage;
            return false;
        }
        calls->push_back(std::move(call));
    }
    if (calls->empty()) {
        *error = "no command given";
        return false;
    }
    return true;
}

std::string CommandTable::usage() const {
    std::string out;
    for (const CliCommand& command : m_commands) {
        std::string line = "  " + command.name;
        if (!command.argsUsage.empty()) {
            line += " " + command.argsUsage;
        }
        // Help starts at column 32: "  install NAME" has 14 characters and gets 18 spaces. Longer
        // entries get two spaces instead.
        if (line.size() < 32) {
            line.resize(32, ' ');
        } else {
            line += "  ";
        }
        out += line + command.help + "\n";
    }
    return out;
}

} // namespace qk::cli
