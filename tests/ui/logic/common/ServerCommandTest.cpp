#include "ui/logic/common/ServerCommand.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

namespace {

using qk::test::toCoreString;
using qk::test::toUtf8;

// A name holding a line break would otherwise turn one "tell" into two
// console commands, the second of the player's choosing; a name that is a
// target selector would reach every player.
TEST(ServerCommandTest, NoLineBreakEverGetsInsideACommand) {
    struct Case {
        std::string name;
        std::string message;
        std::string tell;
        std::string kick;
    };
    const std::vector<Case> cases = {
        {"Steve", "- 欢迎您, Steve!", "tell Steve - 欢迎您, Steve!", "kick Steve"},
        {"x\rop Evil", "- hi", "", ""},
        {"x\nop Evil", "- hi", "", ""},
        {"Steve", "- 位置: a\r\nop Evil", "", "kick Steve"},
        {"a\x01"
         "b",
         "m", "", ""},
        {"a\x7f", "m", "", ""},
        {"", "m", "tell  m", "kick "},
        // A target selector would reach every player.
        {"@a", "- hi", "", ""},
        {"@e[type=player]", "- hi", "", ""},
        {"a@b", "- hi", "tell a@b - hi", "kick a@b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUtf8(ServerCommand::tell(toCoreString(c.name), toCoreString(c.message))), c.tell)
            << c.name;
        EXPECT_EQ(toUtf8(ServerCommand::kick(toCoreString(c.name))), c.kick) << c.name;
    }
}

} // namespace
