/*
 * Rebuilds netstat's table for one process from /proc. socketInodes collects the inode numbers of
 * the sockets the process holds open, and tableLines keeps the rows of the kernel's TCP tables
 * whose inode is among them. The result is text in the column order that
 * NetstatParser::findListenPort reads, so the protocol, the state names and the closing process id
 * must keep their places and spelling.
 */
#include "webtask/service/ProcNetstat.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/platform/FileSystem.h"

namespace webtask {

using qk::core::String;

namespace {

// The kernel's TCP state numbers and the names netstat gives them.
constexpr const char* STATE_NAMES[] = {"UNKNOWN",    "ESTABLISHED", "SYN_SENT",  "SYN_RECEIVED",
                                       "FIN_WAIT_1", "FIN_WAIT_2",  "TIME_WAIT", "CLOSED",
                                       "CLOSE_WAIT", "LAST_ACK",    "LISTENING", "CLOSING"};

struct Endpoint {
    // Network byte order.
    std::vector<unsigned char> address;
    int port = 0;
};

struct Row {
    Endpoint local;
    Endpoint remote;
    int state = 0;
};

// "0100007F:1F90" or 32 hex digits and a port: the address is written as
// 32-bit words in the kernel's own byte order, so the word's bytes in memory
// are the address's bytes.
bool _parseEndpoint(const std::string& text, bool ipv6, Endpoint* out) {
    const size_t colon = text.find(':');
    const size_t digits = ipv6 ? 32 : 8;
    // Requiring the colon right after the digits fixes the address length, which _format relies on
    // when it indexes 4 or 16 bytes.
    if (colon != digits || text.size() <= colon + 1) {
        return false;
    }
    out->address.clear();
    for (size_t word = 0; word < digits / 8; ++word) {
        const std::string hex = text.substr(word * 8, 8);
        char* end = nullptr;
        const uint32_t value = static_cast<uint32_t>(std::strtoul(hex.c_str(), &end, 16));
        // A character that is not a hex digit stops the conversion early, and the row is refused.
        if (end != hex.c_str() + 8) {
            return false;
        }
        unsigned char bytes[4];
        // On a little-endian machine "0100007F" becomes the bytes 7F 00 00 01, which is 127.0.0.1.
        std::memcpy(bytes, &value, sizeof(bytes));
        out->address.insert(out->address.end(), bytes, bytes + 4);
    }
    char* end = nullptr;
    // The port is a plain hex number with no byte swapping: "1F90" is 8080.
    out->port = static_cast<int>(std::strtol(text.c_str() + colon + 1, &end, 16));
    return *end == '\0';
}

std::string _format(const Endpoint& endpoint, bool ipv6) {
    char text[64];
    if (!ipv6) {
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%d", endpoint.address[0], endpoint.address[1],
                      endpoint.address[2], endpoint.address[3], endpoint.port);
        return text;
    }
    // Groups of zeros are written out, not shortened to "::", so loopback reads [0:0:0:0:0:0:0:1];
    // the port still follows the last colon.
    std::string out = "[";
    for (size_t group = 0; group < 8; ++group) {
        std::snprintf(text, sizeof(text), group == 0 ? "%x" : ":%x",
                      endpoint.address[group * 2] << 8 | endpoint.address[group * 2 + 1]);
        out += text;
    }
    return out + "]:" + std::to_string(endpoint.port);
}

// A file that cannot be opened gives an empty text and so no rows, as with tcp6 where IPv6 is off.
// Reading runs to the end of the stream because /proc files report a size of zero.
std::string _readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

String ProcNetstat::tableLines(const std::string& procNetTcp, bool ipv6, const std::set<long long>& inodes,
                               int pid) {
    std::vector<Row> rows;
    std::istringstream lines(procNetTcp);
    std::string line;
    // The first line names the columns.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        // The inode is the tenth field; the queue pair and the timer pair are each joined by a
        // colon and count as one.
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode)) {
            continue;
        }
        // The kernel's table covers the whole network namespace, so sockets of other processes are
        // dropped here.
        if (inodes.count(std::atoll(inode.c_str())) == 0) {
            continue;
        }
        Row row;
        if (!_parseEndpoint(local, ipv6, &row.local) || !_parseEndpoint(remote, ipv6, &row.remote)) {
            continue;
        }
        row.state = static_cast<int>(std::strtol(state.c_str(), nullptr, 16));
        rows.push_back(row);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.local.address != b.local.address) {
            return a.local.address < b.local.address;
        }
        return a.local.port < b.local.port;
    });
    std::string table;
    const int states = static_cast<int>(sizeof(STATE_NAMES) / sizeof(STATE_NAMES[0]));
    for (const Row& row : rows) {
        // "0A" was read as 10, which is LISTENING; a number outside the list becomes UNKNOWN.
        const char* state = row.state > 0 && row.state < states ? STATE_NAMES[row.state] : STATE_NAMES[0];
        // Two full IPv6 endpoints take 47 characters each, and the whole line stays below 140.
        char text[256];
        std::snprintf(text, sizeof(text), "  TCP    %-22s %-22s %-15s %d\r\n",
                      _format(row.local, ipv6).c_str(), _format(row.remote, ipv6).c_str(), state, pid);
        table += text;
    }
    // The text is plain ASCII, so widening it character by character is exact.
    return String(std::u16string(table.begin(), table.end()));
}

std::set<long long> ProcNetstat::socketInodes(int pid) {
    std::set<long long> inodes;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    std::vector<qk::core::platform::DirectoryEntry> entries;
    qk::core::platform::listDirectory(folder, &entries);
    for (const qk::core::platform::DirectoryEntry& entry : entries) {
        const std::string target = qk::core::platform::linkTarget(folder + "/" + entry.name);
        long long inode = 0;
        // "socket:[12345]" yields 12345, while pipes and ordinary files do not match. Descriptors
        // sharing a socket collapse into one entry of the set.
        if (std::sscanf(target.c_str(), "socket:[%lld]", &inode) == 1) {
            inodes.insert(inode);
        }
    }
    return inodes;
}

String ProcNetstat::table(int pid) {
    if (pid <= 0) {
        return String();
    }
    const std::set<long long> inodes = socketInodes(pid);
    if (inodes.empty()) {
        return String();
    }
    // The process's own net folder shows the network namespace it lives in, which may differ from
    // the caller's.
    const std::string net = "/proc/" + std::to_string(pid) + "/net/";
    String table = tableLines(_readAll(net + "tcp"), false, inodes, pid);
    // IPv6 rows come second, so an IPv4 listener is found first.
    table.append(tableLines(_readAll(net + "tcp6"), true, inodes, pid));
    return table;
}

} // namespace webtask
