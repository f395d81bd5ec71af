/*
 * Checks that ProcNetstat turns Linux socket tables into netstat lines which NetstatParser can
 * read. The first test feeds it fixed tables with a list of socket inodes, which select the lines
 * that belong to the process. The second opens real listeners in the test process and looks them
 * up by its own pid.
 */
#include "webtask/service/ProcNetstat.h"

#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"
#include "webtask/service/NetstatParser.h"

using qk::test::toUtf8;
using webtask::NetstatParser;
using webtask::ProcNetstat;

namespace {

// /proc/net/tcp as a little-endian kernel writes it.
const char* const TCP4 =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1111 1 "
    "0000000000000000 100 0 0 10 0\n"
    "   1: 00000000:63DD 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 2222 1 "
    "0000000000000000 100 0 0 10 0\n"
    "   2: 00000000:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 9999 1 "
    "0000000000000000 100 0 0 10 0\n"
    "   3: 0100007F:63DD 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1000        0 3333 1 "
    "0000000000000000 20 4 30 10 -1\n"
    "   4: 0100007F:63DD 0100007F:C351 06 00000000:00000000 03:00001770 00000000     0        0 0 3\n"
    "   5: garbage\n";

// An IPv6 address is written as four 32-bit words, each in the machine's byte order, so a last
// word of 01000000 means 1 and the address is ::1. Ports are plain hexadecimal: 63DE is 25566 and
// 63DD is 25565.
const char* const TCP6 =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue "
    "tr "
    "tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000001000000:63DE 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000  1000        0 4444 1 0000000000000000 100 0 0 10 0\n"
    "   1: 00000000000000000000000000000000:63DD 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000  1000        0 5555 1 0000000000000000 100 0 0 10 0\n";

// Opens a listening TCP socket on the loopback address and returns its descriptor, which the
// caller closes. On failure it returns -1 and leaves *port alone.
int listener(int family, int* port) {
    int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed, so the port in it is 0 and bind lets the system choose a free one.
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family == AF_INET) {
        auto* four = reinterpret_cast<sockaddr_in*>(&address);
        four->sin_family = AF_INET;
        four->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
    } else {
        auto* six = reinterpret_cast<sockaddr_in6*>(&address);
        six->sin6_family = AF_INET6;
        six->sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
    }
    // The descriptor is tested first, so bind and listen never run on a failed socket.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    // Only after bind can the chosen port be read back; it comes in network byte order, hence
    // ntohs.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                    : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return fd;
}

} // namespace

TEST(ProcNetstatTest, SocketsOfTheProcessBecomeNetstatLinesInAddressOrder) {
    // Inode 9999 is not in the list, so port 22 (hex 0016) is missing below, and the garbage line
    // is skipped. The TIME_WAIT socket has inode 0 and appears because 0 is listed.
    const std::string lines = toUtf8(ProcNetstat::tableLines(TCP4, false, {1111, 2222, 3333, 0}, 77));
    EXPECT_EQ(lines, "  TCP    0.0.0.0:25565          0.0.0.0:0              LISTENING       77\r\n"
                     "  TCP    127.0.0.1:8080         0.0.0.0:0              LISTENING       77\r\n"
                     "  TCP    127.0.0.1:25565        127.0.0.1:50000        ESTABLISHED     77\r\n"
                     "  TCP    127.0.0.1:25565        127.0.0.1:50001        TIME_WAIT       77\r\n");
    // The order decides the answer: in the table's own order 8080 would come first.
    EXPECT_EQ(NetstatParser::findListenPort(qk::test::toCoreString(lines), 77), 25565);

    const std::string six = toUtf8(ProcNetstat::tableLines(TCP6, true, {4444, 5555}, 77));
    // The table lists ::1 first, but the any address sorts before it.
    EXPECT_EQ(six, "  TCP    [0:0:0:0:0:0:0:0]:25565 [0:0:0:0:0:0:0:0]:0    LISTENING       77\r\n"
                   "  TCP    [0:0:0:0:0:0:0:1]:25566 [0:0:0:0:0:0:0:0]:0    LISTENING       77\r\n");
    EXPECT_EQ(NetstatParser::findListenPort(qk::test::toCoreString(six), 77), 25565);

    EXPECT_EQ(toUtf8(ProcNetstat::tableLines(TCP4, false, {}, 77)), "");
    EXPECT_EQ(toUtf8(ProcNetstat::tableLines("", false, {1111}, 77)), "");
}

TEST(ProcNetstatTest, FindsTheListenersOfARunningProcess) {
    int port4 = 0;
    int port6 = 0;
    const int fd4 = listener(AF_INET, &port4);
    ASSERT_GE(fd4, 0);
    // A machine may lack IPv6, so a failure here is accepted and the checks on port6 are left out.
    const int fd6 = listener(AF_INET6, &port6);
    const std::string table = toUtf8(ProcNetstat::table(static_cast<int>(getpid())));
    const std::string pid = std::to_string(getpid());
    EXPECT_NE(table.find("127.0.0.1:" + std::to_string(port4)), std::string::npos) << table;
    if (fd6 >= 0) {
        EXPECT_NE(table.find("[0:0:0:0:0:0:0:1]:" + std::to_string(port6)), std::string::npos) << table;
    }
    // IPv4 listeners come first.
    EXPECT_EQ(NetstatParser::findListenPort(qk::test::toCoreString(table), static_cast<int>(getpid())),
              port4);
    close(fd4);
    if (fd6 >= 0) {
        close(fd6);
    }
    // Neither 0 nor -1 names a process whose sockets could be listed, so the result is empty.
    EXPECT_TRUE(ProcNetstat::table(0).isEmpty());
    EXPECT_TRUE(ProcNetstat::table(-1).isEmpty());
}
