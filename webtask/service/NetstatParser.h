#pragma once

#include "core/String.h"

namespace webtask {

// Reads the listening TCP port of one process from netstat's "-ano" table:
// lines of protocol, local address, foreign address, state and process id,
// separated by runs of blanks. Pure text work; any thread may call.
class NetstatParser {
public:
    // The port of the first line (lines split at "\n") whose last field is
    // pid, whose protocol is "TCP" and whose state is "LISTENING": the number
    // after the last ":" of its local address, so "[::]:25565" gives 25565
    // as "0.0.0.0:25565" does. -1 when no line matches.
    static int findListenPort(const qk::core::String& table, int pid);
    // The same, except that preferredPort wins when one of the lines has it:
    // a game server may listen for a plug-in (a web map) on a lower port
    // than its game.
    static int findListenPort(const qk::core::String& table, int pid, int preferredPort);
};

} // namespace webtask
