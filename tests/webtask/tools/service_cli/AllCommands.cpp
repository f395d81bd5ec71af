/*
 * Fills one table with the account, server and utility commands, in that order, by passing it to
 * each group's function in turn.
 */
#include "tests/webtask/tools/service_cli/AllCommands.h"

#include "tests/webtask/tools/service_cli/AccountCommands.h"
#include "tests/webtask/tools/service_cli/CommandTable.h"
#include "tests/webtask/tools/service_cli/ServerCommands.h"
#include "tests/webtask/tools/service_cli/UtilityCommands.h"

namespace qk::cli {

void addAllCommands(CommandTable& table) {
    addAccountCommands(table);
    addServerCommands(table);
    addUtilityCommands(table);
}

} // namespace qk::cli
