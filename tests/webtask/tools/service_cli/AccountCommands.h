#pragma once

namespace qk::cli {

class CommandTable;

// The account web API's commands: login, config, broadcasts, servers,
// forwards, create-forward, remove-forward, logout.
void addAccountCommands(CommandTable& table);

} // namespace qk::cli
