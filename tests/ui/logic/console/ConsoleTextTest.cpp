#include "ui/logic/console/ConsoleText.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

namespace {

using qk::test::toCoreString;
using qk::test::toUtf8;

TEST(ConsoleTextTest, NoticeCarriesTheConsoleMark) {
    EXPECT_EQ(toUtf8(ConsoleText::notice(toCoreString("服务器已启动"))), "[控制台] 服务器已启动");
    // The mark makes every notice bold in the view.
    EXPECT_EQ(toUtf8(ConsoleText::lineHtml(ConsoleText::notice(toCoreString("x")))), "<b>[控制台] x</b>");
}

// Server text is shown as text, never as markup, and the colour follows
// what the unescaped line holds, in a fixed order.
TEST(ConsoleTextTest, LinesAreEscapedAndColouredInOrder) {
    struct Case {
        std::string line;
        std::string html;
    };
    const std::vector<Case> cases = {
        {"plain", "<span>plain</span>"},
        {"", "<span></span>"},
        {"<b>bold?</b>", "<span>&lt;b&gt;bold?&lt;/b&gt;</span>"},
        {"a & b \"q\"", "<span>a &amp; b &quot;q&quot;</span>"},
        // Escaping "&" first keeps an entity in the text literal.
        {"&lt;", "<span>&amp;lt;</span>"},
        {"[12:00:00] [Server thread/ERROR]: boom",
         "<font color=#DD5044>[12:00:00] [Server thread/ERROR]: boom</font>"},
        {"[Server thread/WARN]: careful", "<font color=#DD7F39>[Server thread/WARN]: careful</font>"},
        {"WARN then ERROR", "<font color=#DD5044>WARN then ERROR</font>"},
        {"ERROR 控制台 WARN", "<b>ERROR 控制台 WARN</b>"},
        // Case-sensitive tests.
        {"error warn", "<span>error warn</span>"},
        {"<font color=red>ERROR</font>",
         "<font color=#DD5044>&lt;font color=red&gt;ERROR&lt;/font&gt;</font>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUtf8(ConsoleText::lineHtml(toCoreString(c.line))), c.html) << c.line;
    }
}

// The cap keeps int(length x 0.9) units from the end, trims them and
// restarts at the first whole line.
TEST(ConsoleTextTest, KeptTailRestartsAtALineBoundary) {
    struct Case {
        std::string text;
        std::string kept;
    };
    const std::vector<Case> cases = {
        // 18 units: the last 16 are "ne0\nline1\nline2\n", trimmed, from "line1".
        {"line0\nline1\nline2\n", "line1\nline2"},
        {"aaaa\nbbbb\ncccc\ndddd", "bbbb\ncccc\ndddd"},
        // No line break left after the cut: nothing is kept.
        {"abcdefghij", ""},
        {"", ""},
        // Blanks after the cut are trimmed before the first break is found.
        {"xx\n   \nyyyyyyyyyyyyyyyyyyyy\nz", "z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUtf8(ConsoleText::keptTail(toCoreString(c.text))), c.kept) << c.text;
    }
}

// The view cuts its document in place at the range; the text left must be
// what the cut of the whole text gives: the last int(length x 0.9) units,
// trimmed, from after the first line break.
TEST(ConsoleTextTest, KeptRangeIsTheCutOfTheWholeText) {
    const auto reference = [](const std::string& text) {
        const size_t keep = static_cast<size_t>(static_cast<double>(text.size()) * 0.9);
        std::string kept = text.substr(text.size() - keep);
        const char* blanks = " \t\n\v\f\r";
        const size_t first = kept.find_first_not_of(blanks);
        kept = first == std::string::npos ? std::string()
                                          : kept.substr(first, kept.find_last_not_of(blanks) - first + 1);
        const size_t lineEnd = kept.find('\n');
        return lineEnd == std::string::npos ? std::string() : kept.substr(lineEnd + 1);
    };
    std::vector<std::string> texts = {"", "\n", "   \n  \n", "a\nb", "a\n\n\nb  \n", "x\n \n\t\ny\nz \n"};
    // Blank runs and line breaks at every place the cut can land.
    for (int n = 1; n < 40; ++n) {
        std::string text;
        for (int i = 0; i < n; ++i) {
            text += (i % 3 == 0) ? "line " : (i % 3 == 1 ? " \n" : "\n\n ");
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        const ConsoleText::Range range = ConsoleText::keptRange(toCoreString(text));
        ASSERT_LE(range.start, range.end) << text;
        EXPECT_EQ(text.substr(range.start, range.end - range.start), reference(text)) << text;
        EXPECT_EQ(toUtf8(ConsoleText::keptTail(toCoreString(text))), reference(text)) << text;
    }
}

TEST(ConsoleTextTest, KeptTailOfAFullViewDropsAboutATenth) {
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        text += "line number " + std::to_string(10000 + i) + "\n";
    }
    const std::string kept = toUtf8(ConsoleText::keptTail(toCoreString(text)));
    // Every line is 18 units; 10 % of 5000 lines is 500 lines, plus the one cut.
    EXPECT_EQ(kept.substr(0, 17), "line number 10501");
    EXPECT_EQ(kept.substr(kept.size() - 17), "line number 14999");
}

} // namespace
