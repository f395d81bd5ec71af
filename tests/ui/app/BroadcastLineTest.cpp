/*
 * Checks the HTML line made from a broadcast, the colour filter and the rotation of the list. The
 * HTML tests compare either the whole markup or the fragments that matter, with a fallback colour
 * passed as the second argument. The rotation test works on lists changed in place.
 */
#include "ui/app/BroadcastLine.h"

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

namespace {

using qk::test::toCoreString;

webtask::Broadcast broadcast(const char* title, const char* url, const char* color) {
    webtask::Broadcast b;
    b.title = toCoreString(title);
    b.url = toCoreString(url);
    b.color = toCoreString(color);
    return b;
}

TEST(BroadcastLineTest, FillsTheTemplate) {
    EXPECT_EQ(
        BroadcastLine::html(broadcast("公告", "http://a.example/?x=1&y=2", "red"), QStringLiteral("#617f48")),
        QStringLiteral("<html><head/><body><p><a href=\"http://a.example/?x=1&amp;y=2\"><span "
                       "style=\"text-decoration:none;color:red;\">公告</span></a></p></body></html>"));
    // An empty colour takes the fallback.
    EXPECT_TRUE(BroadcastLine::html(broadcast("t", "http://a/", ""), QStringLiteral("#617f48"))
                    .contains(QStringLiteral("color:#617f48;")));
}

TEST(BroadcastLineTest, OnlyColoursPassAsColours) {
    // Accepted are plain colour names in either case, and # with three or six hex digits. "#abcd"
    // and "#abcdef0" fail by length, "#ggg" by its digits; the entries with a semicolon or a quote
    // would otherwise break out of the style attribute.
    const struct {
        const char* color;
        bool ok;
    } cases[] = {
        {"red", true},         {"SteelBlue", true},      {"#abc", true},         {"#A0b1C2", true},
        {"", false},           {"#abcd", false},         {"#ggg", false},        {"red;x:y", false},
        {"rgb(1,2,3)", false}, {"red\" onclick", false}, {"\"><script>", false}, {"#abcdef0", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BroadcastLine::isColor(QString::fromLatin1(c.color)), c.ok) << c.color;
    }
}

TEST(BroadcastLineTest, TitleAndAddressStayText) {
    const QString line =
        BroadcastLine::html(broadcast("<img src=x>&", "http://a/\"><b>", "#fff"), QStringLiteral("#617f48"));
    EXPECT_TRUE(line.contains(QStringLiteral("&lt;img src=x&gt;&amp;")));
    // Left unescaped, the quote in the address would end the href early and turn the rest into
    // markup.
    EXPECT_TRUE(line.contains(QStringLiteral("href=\"http://a/&quot;&gt;&lt;b&gt;\"")));
}

TEST(BroadcastLineTest, RotationMovesTheFirstToTheEnd) {
    qk::core::Array<webtask::Broadcast> list = {broadcast("A", "", ""), broadcast("B", "", ""),
                                                broadcast("C", "", "")};
    // First titles after each step: ABC becomes BCA, CAB, ABC, then BCA again, so the fourth step
    // shows that the cycle repeats. The steady count shows that the first entry is moved, not
    // dropped.
    const char* expected[] = {"B", "C", "A", "B"};
    for (const char* first : expected) {
        BroadcastLine::rotate(list);
        EXPECT_EQ(list[0].title, toCoreString(first));
        EXPECT_EQ(list.count(), 3);
    }
    // Lists of one entry and of none must come through rotation unchanged.
    qk::core::Array<webtask::Broadcast> one = {broadcast("A", "", "")};
    BroadcastLine::rotate(one);
    EXPECT_EQ(one[0].title, toCoreString("A"));
    qk::core::Array<webtask::Broadcast> none;
    BroadcastLine::rotate(none);
    EXPECT_TRUE(none.isEmpty());
}

} // namespace
