#include "ui/logic/console/ConsolePump.h"

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

namespace {

using qk::core::String;
using qk::test::toCoreString;
using qk::test::toUtf8;

// A launcher's line queue: the empty text once it runs dry.
struct Lines {
    std::deque<std::string> waiting;
    int reads = 0;

    void add(int count, const std::string& prefix = "line ") {
        for (int i = 0; i < count; ++i) {
            waiting.push_back(prefix + std::to_string(i));
        }
    }
    String read() {
        ++reads;
        if (waiting.empty()) {
            return String();
        }
        std::string line = waiting.front();
        waiting.pop_front();
        return toCoreString(line);
    }
};

struct Outcome {
    int waiting;
    int shown;
    bool flooded;
    int dropped;
    int left;
};

// The step's limits tried at limit-1, limit, limit+1.
TEST(ConsolePumpTest, AStepShowsFiveHundredAndDropsUpToTenThousand) {
    const int show = ConsolePump::LINES_PER_STEP;
    const int drop = ConsolePump::DROP_LIMIT;
    const std::vector<Outcome> cases = {
        {0, 0, false, 0, 0},
        {1, 1, false, 0, 0},
        {show - 1, show - 1, false, 0, 0},
        // Exactly 500: the step is full, and the notice says 0.
        {show, show, true, 0, 0},
        {show + 1, show, true, 1, 0},
        {600, show, true, 100, 0},
        {show + drop - 1, show, true, drop - 1, 0},
        {show + drop, show, true, drop, 0},
        {show + drop + 1, show, true, drop, 1},
        {show + drop + 50, show, true, drop, 50},
    };
    for (const Outcome& c : cases) {
        Lines lines;
        lines.add(c.waiting);
        std::vector<std::string> handled;
        std::vector<std::string> passed;
        const ConsolePump::Step step = ConsolePump::run(
            [&] { return lines.read(); }, [&](const String& line) { handled.push_back(toUtf8(line)); },
            [&](const String& line) { passed.push_back(toUtf8(line)); });
        EXPECT_EQ(step.shown, c.shown) << c.waiting;
        EXPECT_EQ(static_cast<int>(handled.size()), c.shown) << c.waiting;
        EXPECT_EQ(step.flooded, c.flooded) << c.waiting;
        EXPECT_EQ(step.dropped, c.dropped) << c.waiting;
        EXPECT_EQ(static_cast<int>(lines.waiting.size()), c.left) << c.waiting;
        if (!handled.empty()) {
            EXPECT_EQ(handled.front(), "line 0");
            EXPECT_EQ(handled.back(), "line " + std::to_string(c.shown - 1));
        }
        // Every line the view dropped still went on, in order.
        ASSERT_EQ(static_cast<int>(passed.size()), c.dropped) << c.waiting;
        if (!passed.empty()) {
            EXPECT_EQ(passed.front(), "line " + std::to_string(c.shown));
            EXPECT_EQ(passed.back(), "line " + std::to_string(c.shown + c.dropped - 1));
        }
    }
}

// An empty line (the server printed one, or nothing whole is waiting) ends
// the step, and what follows comes on the next one.
TEST(ConsolePumpTest, AnEmptyLineEndsTheStep) {
    Lines lines;
    lines.waiting = {"a", "b", "", "c"};
    std::vector<std::string> handled;
    auto handle = [&](const String& line) { handled.push_back(toUtf8(line)); };
    ConsolePump::Step step = ConsolePump::run([&] { return lines.read(); }, handle, handle);
    EXPECT_EQ(step.shown, 2);
    EXPECT_FALSE(step.flooded);
    step = ConsolePump::run([&] { return lines.read(); }, handle, handle);
    EXPECT_EQ(step.shown, 1);
    EXPECT_EQ(handled, (std::vector<std::string>{"a", "b", "c"}));

    // The drop phase stops at an empty line too.
    Lines flood;
    flood.add(ConsolePump::LINES_PER_STEP + 3);
    flood.waiting.push_back("");
    flood.add(5, "later ");
    step = ConsolePump::run([&] { return flood.read(); }, [](const String&) {}, [](const String&) {});
    EXPECT_EQ(step.dropped, 3);
    EXPECT_EQ(flood.waiting.size(), 5u);
}

TEST(ConsolePumpTest, ReadyLineOfOldAndNewServers) {
    struct Case {
        std::string line;
        bool ready;
    };
    const std::vector<Case> cases = {
        {"[12:00:00] [Server thread/INFO]: Done (1.234s)! For help, type \"help\" or \"?\"", true},
        {"[12:00:00] [Server thread/INFO]: Done (3.2s)! For help, type \"help\"", true},
        {"[12:00:00 INFO]: Done (12.5s)! For help, type \"help\"", true},
        {"For help, type help", false},
        {"for help, type \"help\"", false},
        {"Done (1.2s)!", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConsolePump::isReadyLine(toCoreString(c.line)), c.ready) << c.line;
    }
}

TEST(ConsolePumpTest, DropNoticeNamesTheCount) {
    EXPECT_EQ(toUtf8(ConsolePump::dropNotice(0)), "输出量过大, 已经忽略 0 行记录");
    EXPECT_EQ(toUtf8(ConsolePump::dropNotice(10000)), "输出量过大, 已经忽略 10000 行记录");
}

} // namespace
