#pragma once

#include <set>
#include <string>

#include "core/String.h"

namespace webtask {

// The TCP sockets of one process as lines of netstat's "-ano" table
// ("  TCP    0.0.0.0:25565    0.0.0.0:0    LISTENING    1234"), built from
// /proc: this system's netstat shows no process ids. A socket counts as the
// process's when one of its descriptors leads to it (/proc/PID/fd); its
// addresses and state come from the process's /proc/PID/net/tcp, then tcp6.
// Any thread may call.
class ProcNetstat {
public:
    // The table for the process; empty when it does not exist or its
    // descriptors cannot be read (another user's process).
    static qk::core::String table(int pid);

    // The lines of one /proc/net/tcp or tcp6 text (ipv6 tells which) for the
    // sockets whose inode is listed, in the order of their local address
    // (address bytes, then port); IPv6 addresses in brackets, as
    // "[0:0:0:0:0:0:0:0]:25565".
    static qk::core::String tableLines(const std::string& procNetTcp, bool ipv6,
                                       const std::set<long long>& inodes, int pid);

    // The socket inodes of the process's descriptors.
    static std::set<long long> socketInodes(int pid);
};

} // namespace webtask
