#pragma once

namespace qk::cli {

class CommandTable;

// Every command of qk_service_cli. A new group of commands gets a file of its
// own with an add...Commands(CommandTable&) function, called from here.
void addAllCommands(CommandTable& table);

} // namespace qk::cli
