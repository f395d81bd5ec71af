#include "webtask/service/NetstatParser.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

using qk::test::toCoreString;
using webtask::NetstatParser;

namespace {

// The blank lines, title and column names are in front of every case, so the parser has to pass
// over lines that describe no socket.
const char* const HEADER = "\r\nActive Connections\r\n\r\n"
                           "  Proto  Local Address          Foreign Address        State           PID\r\n";

} // namespace

TEST(NetstatParserTest, TheFirstListeningTcpLineOfTheProcessGivesThePort) {
    struct Case {
        const char* name;
        std::string lines;
        int pid;
        int port;
    };
    // The process id has to match as a whole field: 14321 ends in 4321 and still must not match.
    // IPv6 addresses contain colons themselves, so the port is what follows the last one, as in
    // [::]:25565. Columns may be separated by one blank or many, and the final line needs no line
    // end. The protocol is matched in capitals only.
    const Case cases[] = {
        {"plain", "  TCP    0.0.0.0:25565          0.0.0.0:0              LISTENING       4321\r\n", 4321,
         25565},
        {"other processes first",
         "  TCP    0.0.0.0:135            0.0.0.0:0              LISTENING       900\r\n"
         "  TCP    0.0.0.0:445            0.0.0.0:0              LISTENING       4\r\n"
         "  TCP    0.0.0.0:25565          0.0.0.0:0              LISTENING       4321\r\n",
         4321, 25565},
        {"a longer id that ends in the same digits",
         "  TCP    0.0.0.0:7777           0.0.0.0:0              LISTENING       14321\r\n", 4321, -1},
        {"UDP and other states are skipped",
         "  UDP    0.0.0.0:25565          *:*                                    4321\r\n"
         "  TCP    127.0.0.1:25565        127.0.0.1:50000        ESTABLISHED     4321\r\n"
         "  TCP    127.0.0.1:51000        127.0.0.1:25575        TIME_WAIT       4321\r\n"
         "  TCP    0.0.0.0:25575          0.0.0.0:0              LISTENING       4321\r\n",
         4321, 25575},
        {"only UDP and connections",
         "  UDP    0.0.0.0:25565          *:*                                    4321\r\n"
         "  TCP    127.0.0.1:25565        127.0.0.1:50000        ESTABLISHED     4321\r\n",
         4321, -1},
        {"IPv6 any address",
         "  TCP    [::]:25565             [::]:0                 LISTENING       4321\r\n", 4321, 25565},
        {"IPv6 written out", "  TCP    [0:0:0:0:0:0:0:1]:25566 [0:0:0:0:0:0:0:0]:0   LISTENING       4321\n",
         4321, 25566},
        {"lower-case protocol",
         "  tcp    0.0.0.0:25565          0.0.0.0:0              LISTENING       4321\r\n", 4321, -1},
        {"single blanks and no line end", "TCP 0.0.0.0:1234 0.0.0.0:0 LISTENING 4321", 4321, 1234},
        {"nothing", "", 4321, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NetstatParser::findListenPort(toCoreString(HEADER + c.lines), c.pid), c.port) << c.name;
    }
}

TEST(NetstatParserTest, APreferredPortWinsWhenTheProcessListensThere) {
    const std::string table =
        std::string(HEADER) +
        "  TCP    0.0.0.0:8123           0.0.0.0:0              LISTENING       4321\r\n"
        "  TCP    0.0.0.0:25565          0.0.0.0:0              LISTENING       900\r\n"
        "  TCP    127.0.0.1:25566        127.0.0.1:0            ESTABLISHED     4321\r\n"
        "  TCP    [::]:25566             [::]:0                 LISTENING       4321\r\n";
    const std::pair<int, int> cases[] = {
        {25566, 25566}, // below a plug-in's port in the table
        {25565, 8123},  // another process's: the first of ours
        {8123, 8123},
        {-1, 8123},
    };
    for (const auto& [preferred, port] : cases) {
        EXPECT_EQ(NetstatParser::findListenPort(toCoreString(table), 4321, preferred), port) << preferred;
    }
    EXPECT_EQ(NetstatParser::findListenPort(toCoreString(HEADER), 4321, 25565), -1);
}
