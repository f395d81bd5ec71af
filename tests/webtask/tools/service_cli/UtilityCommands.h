#pragma once

namespace qk::cli {

class CommandTable;

// The commands of the upgrader driver, the delay probe and the IP table:
// download, delay, ip.
void addUtilityCommands(CommandTable& table);

} // namespace qk::cli
