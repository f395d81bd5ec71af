/*
 * Checks how the game port is read from the text of server.properties and from that file in a
 * server folder. A table of texts feeds the parser directly; the second test goes through the
 * sandbox, once without the file and once with it. Where no usable port is found, both ways give
 * 25565.
 */
#include "webtask/service/ServerProperties.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

using qk::test::toCoreBinary;
using qk::test::toCoreString;
using webtask::ServerProperties;

namespace {

class ServerPropertiesTest : public qk::test::SandboxTest {};

TEST_F(ServerPropertiesTest, TheGamePortIsServerPortOr25565) {
    // The last entry wins (25567 over 25566), and the key must match whole, so server-portal does
    // not count. A number out of range or with text behind it, such as 70000 or 25566x, gives the
    // default.
    const std::pair<const char*, int> cases[] = {
        {"", 25565},
        {"motd=A Minecraft Server\n", 25565},
        {"server-port=25566\n", 25566},
        {"#Minecraft server properties\r\nserver-ip=\r\nserver-port=30000\r\nmotd=x\r\n", 30000},
        {"server-port = 25570", 25570},
        {"  server-port:25571\n", 25571},
        {"server-port 25572\n", 25572},
        {"server-port=25566\nserver-port=25567\n", 25567},
        {"#server-port=25566\n! server-port=25567\n", 25565},
        {"server-portal=1\nquery.port=25566\n", 25565},
        {"server-port=\n", 25565},
        {"server-port=70000\n", 25565},
        {"server-port=0\n", 25565},
        {"server-port=25566x\n", 25565},
        {"server-port=-1\n", 25565},
    };
    for (const auto& [text, port] : cases) {
        EXPECT_EQ(ServerProperties::gamePortOf(toCoreBinary(text)), port) << text;
    }
}

TEST_F(ServerPropertiesTest, TheFileIsTheFoldersOwn) {
    EXPECT_EQ(ServerProperties::gamePort(toCoreString(m_sandbox.file("none"))), 25565);
    m_sandbox.write("server/server.properties", "server-port=25999\n");
    EXPECT_EQ(ServerProperties::gamePort(toCoreString(m_sandbox.file("server"))), 25999);
}

} // namespace
