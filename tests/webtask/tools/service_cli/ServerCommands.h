#pragma once

namespace qk::cli {

class CommandTable;

// The Java runtime and the game server's commands: java, packages, install,
// uninstall, reset, serve.
void addServerCommands(CommandTable& table);

} // namespace qk::cli
