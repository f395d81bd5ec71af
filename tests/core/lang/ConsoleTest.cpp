/*
 * Checks the text that Console sends to standard output, using the capture of the test framework.
 * One case pins the exact characters. The other prints from many threads and then looks at the
 * captured lines for signs of mixing.
 */
#include "core/lang/Console.h"

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/String.h"

namespace qk::core {
namespace {

TEST(ConsoleTest, PrintAndPrintln) {
    testing::internal::CaptureStdout();
    Console::print(String(u"a"));
    Console::print(String(u""));
    Console::println(String(u"bc"));
    Console::println(String(u""));
    // An empty print adds nothing, while an empty println still adds its line break.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "abc\n\n");
}

TEST(ConsoleTest, WholeLinesFromManyThreads) {
    constexpr int THREADS = 8;
    constexpr int LINES = 200;
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t] {
            // The letters A to H take one character each, so all lines have the same length and a
            // torn or merged line gives itself away.
            const String line = String(u"<thread ") +
                                String(std::u16string(1, static_cast<char16_t>(u'A' + t))) +
                                String(u" says a fairly long line of text to interleave>");
            for (int i = 0; i < LINES; ++i) {
                Console::println(line);
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    std::istringstream out(testing::internal::GetCapturedStdout());
    std::string line;
    int count = 0;
    while (std::getline(out, line)) {
        ASSERT_EQ(line.size(), std::string("<thread A says a fairly long line of text to interleave>").size())
            << line;
        ASSERT_EQ(line.rfind("<thread ", 0), 0u) << line;
        ++count;
    }
    EXPECT_EQ(count, THREADS * LINES);
}

} // namespace
} // namespace qk::core
