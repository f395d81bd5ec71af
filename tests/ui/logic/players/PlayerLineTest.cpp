/*
 * Checks how server log lines are turned into joins and leaves, which names are plausible, and how
 * the host is taken from a logged address. PlayerLine::parse looks at the line's form alone and
 * returns kind, name and address; anything else comes back as NONE with both texts empty. Because
 * a chat line can have the same form, its result needs isPlausibleName before the name is relied
 * on. The address keeps its port, which hostOf then removes.
 */
#include "ui/logic/players/PlayerLine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

namespace {

using qk::test::toCoreString;
using qk::test::toUtf8;
using Kind = PlayerLine::Kind;

// One log line with the expected result; the flavour labels a failed check. A leave line carries
// no address, so that field is empty for LEAVE.
struct Case {
    const char* flavour;
    std::string line;
    Kind kind;
    std::string name;
    std::string address;
};

// Join and leave lines as the server flavours print them.
TEST(PlayerLineTest, JoinsAndLeavesOfSeveralServerFlavours) {
    // The name begins after "]: ", whatever thread or logger tags come before it. In a join the
    // address runs from the bracket behind the name to the one before " logged in with entity id",
    // without its leading slash. So "Ste[ve[/[::1]:50123] logged in" gives the name "Ste[ve" and
    // the address "[::1]:50123". The "]:" inside an IPv6 address has no space after it and is not
    // the prefix end, and the "[world]" in front of coordinates belongs to neither field.
    const std::vector<Case> cases = {
        {"vanilla 1.7",
         "[12:00:00] [Server thread/INFO]: Steve[/127.0.0.1:50123] logged in with entity id 5 at (1.0, 64.0, "
         "1.0)",
         Kind::JOIN, "Steve", "127.0.0.1:50123"},
        {"vanilla 1.7 leave",
         "[12:05:00] [Server thread/INFO]: Steve lost connection: TextComponent{text='Disconnected', "
         "siblings=[], style=Style{}}",
         Kind::LEAVE, "Steve", ""},
        {"vanilla 1.12",
         "[09:14:31] [Server thread/INFO]: Alex_99[/1.2.3.4:5678] logged in with entity id 7 at (-3.5, 70.0, "
         "12.5)",
         Kind::JOIN, "Alex_99", "1.2.3.4:5678"},
        {"vanilla 1.12 leave", "[09:20:00] [Server thread/INFO]: Alex_99 lost connection: Disconnected",
         Kind::LEAVE, "Alex_99", ""},
        {"vanilla 1.13+",
         "[10:00:00] [Server thread/INFO]: Steve[/10.0.0.2:40000] logged in with entity id 250 at (8.5, "
         "65.0, -3.2)",
         Kind::JOIN, "Steve", "10.0.0.2:40000"},
        {"vanilla 1.13+ leave", "[10:01:00] [Server thread/INFO]: Steve lost connection: Disconnected",
         Kind::LEAVE, "Steve", ""},
        {"fork with world name",
         "[10:00:00 INFO]: Steve[/1.2.3.4:5678] logged in with entity id 99 at ([world]100.5, 64.0, -20.5)",
         Kind::JOIN, "Steve", "1.2.3.4:5678"},
        {"fork leave", "[10:02:00 INFO]: Steve lost connection: Disconnected", Kind::LEAVE, "Steve", ""},
        {"modded with logger",
         "[12:00:00] [Server thread/INFO] [minecraft/PlayerList]: Steve[/1.2.3.4:5678] logged in with entity "
         "id 3 at (0.5, 4.0, 0.5)",
         Kind::JOIN, "Steve", "1.2.3.4:5678"},
        {"modded leave",
         "[12:00:09] [Server thread/INFO] [minecraft/NetHandlerPlayServer]: Steve lost connection: "
         "Disconnected",
         Kind::LEAVE, "Steve", ""},
        {"IPv6 (Java 14+)",
         "[12:00:00] [Server thread/INFO]: Steve[/[0:0:0:0:0:0:0:1]:50123] logged in with entity id 5 at "
         "(1.0, 64.0, 1.0)",
         Kind::JOIN, "Steve", "[0:0:0:0:0:0:0:1]:50123"},
        {"IPv6 short",
         "[12:00:00] [Server thread/INFO]: Steve[/[::1]:50123] logged in with entity id 5 at (1.0, 64.0, "
         "1.0)",
         Kind::JOIN, "Steve", "[::1]:50123"},
        {"local",
         "[12:00:00] [Server thread/INFO]: Steve[local:E:1a2b3c4d] logged in with entity id 5 at (1.0, 64.0, "
         "1.0)",
         Kind::JOIN, "Steve", "local:E:1a2b3c4d"},
        // An offline server lets a name hold "[": the address starts at "[/",
        // so the name is not cut into another player's.
        {"bracket in the name",
         "[12:00:00] [Server thread/INFO]: Ste[ve[/1.2.3.4:5678] logged in with entity id 5 at (1.0, 64.0, "
         "1.0)",
         Kind::JOIN, "Ste[ve", "1.2.3.4:5678"},
        {"bracket in the name, local",
         "[12:00:00] [Server thread/INFO]: Ste[ve[local:E:1a2b3c4d] logged in with entity id 5 at (1.0, 4.0, "
         "1.0)",
         Kind::JOIN, "Ste[ve", "local:E:1a2b3c4d"},
        {"bracket in the name, IPv6",
         "[12:00:00] [Server thread/INFO]: Ste[ve[/[::1]:50123] logged in with entity id 5 at (1.0, 64.0, "
         "1.0)",
         Kind::JOIN, "Ste[ve", "[::1]:50123"},
        // Without "]: " nothing counts.
        {"no prefix", "Steve lost connection: Disconnected", Kind::NONE, "", ""},
        {"no prefix join", "Steve[/1.2.3.4:5] logged in with entity id 1", Kind::NONE, "", ""},
        {"other line", "[12:00:00] [Server thread/INFO]: Steve joined the game", Kind::NONE, "", ""},
        {"case", "[12:00:00] [Server thread/INFO]: Steve LOST CONNECTION: x", Kind::NONE, "", ""},
        // A chat line that imitates a join still parses; the name tells.
        {"chat imitation",
         "[12:00:00] [Server thread/INFO]: <Bob> Steve[/1.2.3.4:5] logged in with entity id 1 at (0, 0, 0)",
         Kind::JOIN, "<Bob> Steve", "1.2.3.4:5"},
        {"chat leave", "[12:00:00] [Async Chat Thread - #0/INFO]: <Bob> Steve lost connection: x",
         Kind::LEAVE, "<Bob> Steve", ""},
    };
    for (const Case& c : cases) {
        const PlayerLine parsed = PlayerLine::parse(toCoreString(c.line));
        EXPECT_EQ(parsed.kind, c.kind) << c.flavour;
        EXPECT_EQ(toUtf8(parsed.name), c.name) << c.flavour;
        // Port and IPv6 brackets must survive parsing, since hostOf uses the brackets to tell the
        // address from the port.
        EXPECT_EQ(toUtf8(parsed.address), c.address) << c.flavour;
    }
}

TEST(PlayerLineTest, PlausibleNames) {
    struct NameCase {
        std::string name;
        bool plausible;
    };
    // Spaces and angle brackets are refused, which rules out "<Bob> Steve", the name parse gives
    // for an imitated join. Control characters are refused too, 0x7f included: a line break inside
    // a name would split any command line it is put into, so "x\rop Bob" would leave "op Bob" on a
    // line of its own. Letters outside ASCII are fine. The "@" is refused at the front, where it
    // starts a selector, but not inside a name such as "a@b".
    const std::vector<NameCase> cases = {
        {"Steve", true},
        {"a_b_9", true},
        {"玩家一", true},
        {"", false},
        {"Ste ve", false},
        {"<Bob>", false},
        {"x\rop Bob", false},
        {"x\nop", false},
        {std::string("a\x1f", 2), false},
        {std::string("a\x7f", 2), false},
        {std::string("a\tb", 3), false},
        // Target selectors of the server.
        {"@a", false},
        {"@p", false},
        {"@e[type=player]", false},
        {"a@b", true},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(PlayerLine::isPlausibleName(toCoreString(c.name)), c.plausible) << c.name;
    }
}

TEST(PlayerLineTest, HostOfAnAddress) {
    // With an opening bracket the host is what stands between the brackets, or the rest of the
    // text if the closing one is missing. Without brackets the last colon starts the port, so
    // "0:0:0:0:0:0:0:1:50123" loses just "50123". A local address is a case of its own: cutting
    // "local:E:1a2b3c4d" at its last colon would leave "local:E", but the host is "local".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1.2.3.4:5678", "1.2.3.4"},
        {"1.2.3.4", "1.2.3.4"},
        {"", ""},
        {"[::1]:50123", "::1"},
        {"[0:0:0:0:0:0:0:1]:50123", "0:0:0:0:0:0:0:1"},
        {"[fe80::1", "fe80::1"},
        // Java 8 prints IPv6 without brackets.
        {"0:0:0:0:0:0:0:1:50123", "0:0:0:0:0:0:0:1"},
        {"local:E:1a2b3c4d", "local"},
    };
    for (const auto& [address, host] : cases) {
        EXPECT_EQ(toUtf8(PlayerLine::hostOf(toCoreString(address))), host) << address;
    }
}

} // namespace
