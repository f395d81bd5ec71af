/*
 * Checks how Strings splits a text into a list, joins the list again and copies it. The splitting
 * and joining tests run tables of cases, and the round trip then ties both directions together:
 * whatever a separator cuts apart, join with the same separator must restore.
 */
#include "core/Strings.h"

#include <vector>

#include <gtest/gtest.h>

namespace qk::core {
namespace {

// Copies the list into a vector, so that a single EXPECT_EQ compares the number, order and content
// of the elements.
std::vector<String> elementsOf(const Strings& list) {
    return std::vector<String>(list.begin(), list.end());
}

TEST(StringsTest, SplitFollowsTheSeparatorRules) {
    struct Case {
        const char16_t* text;
        const char16_t* separator;
        std::vector<String> elements;
    };
    const Case cases[] = {
        {u"a,b", u",", {u"a", u"b"}},
        {u"a,,b", u",", {u"a", u"", u"b"}},
        {u",a", u",", {u"", u"a"}},
        {u"a,", u",", {u"a", u""}},
        {u",", u",", {u"", u""}},
        {u"abc", u"", {u"abc"}},
        {u"", u",", {}},
        {u"", u"", {}},
        {u"abc", u",", {u"abc"}},
        {u"a\r\nb\r\n", u"\r\n", {u"a", u"b", u""}},
        {u"a--b---c", u"--", {u"a", u"b", u"-c"}},
        {u"中,文", u",", {u"中", u"文"}},
    };
    for (const Case& c : cases) {
        Strings list(c.text, c.separator);
        EXPECT_EQ(elementsOf(list), c.elements) << testing::PrintToString(std::u16string(c.text));
    }
}

TEST(StringsTest, JoinPutsTheSeparatorOnlyBetween) {
    struct Case {
        std::vector<String> elements;
        const char16_t* separator;
        const char16_t* joined;
    };
    const Case cases[] = {
        {{}, u",", u""},
        {{u"a"}, u",", u"a"},
        {{u"a", u"b"}, u", ", u"a, b"},
        {{u"", u""}, u",", u","},
        {{u"a", u"b", u"c"}, u"", u"abc"},
    };
    for (const Case& c : cases) {
        Strings list;
        for (const String& s : c.elements) {
            list.append(s);
        }
        EXPECT_EQ(list.join(c.separator), String(c.joined));
        // The form with an output pointer must replace what the String held before, not append to
        // it.
        String out(u"old text");
        list.join(&out, c.separator);
        EXPECT_EQ(out, String(c.joined));
    }
    Strings list(u"x,y", u",");
    EXPECT_EQ(list.toString(), String(u"xy"));
    // A null output is accepted and ignored; the test passes if the call returns.
    list.join(nullptr, u",");
}

TEST(StringsTest, SplitThenJoinGivesTheText) {
    const char16_t* texts[] = {u"a,b,c", u",,", u"x,", u",x", u"plain"};
    for (const char16_t* text : texts) {
        EXPECT_EQ(Strings(text, u",").join(u","), String(text));
    }
}

TEST(StringsTest, CopiesAreDeep) {
    Strings source(u"a,b", u",");
    Strings copy(source);
    // Writing through the copy must not reach the source. The move below must then carry the
    // changed element along.
    copy[0] = u"z";
    EXPECT_EQ(source[0], String(u"a"));
    Strings moved(std::move(copy));
    EXPECT_EQ(moved.join(u","), String(u"z,b"));
}

} // namespace
} // namespace qk::core
