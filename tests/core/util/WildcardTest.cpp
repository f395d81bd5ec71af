/*
 * Runs Wildcard::match over a table of short texts and patterns, then over texts of 2000 units.
 * The table fixes the rules: a star stands for any run, even an empty one, a question mark for
 * exactly one unit, and anything else for itself. The pattern has to cover the whole text, so a
 * match of the first part alone counts as a failure.
 */
#include "core/util/Wildcard.h"

#include <gtest/gtest.h>

#include "core/String.h"

namespace qk::core {
namespace {

TEST(WildcardTest, MatchesWholeText) {
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        bool match;
    };
    // Each ? needs a unit of its own while the stars may take none, so *?*?*?* accepts abc and
    // refuses ab, which is one unit short.
    const Case cases[] = {
        {u"abc", u"a*", true},
        {u"abc", u"?b?", true},
        {u"abc", u"A*", false}, // case-sensitive
        {u"", u"*", true},
        {u"", u"**", true},
        {u"", u"?", false},
        {u"", u"", true},
        {u"a", u"", false},
        {u"192.168.1.5", u"192.168.*", true},
        {u"192.168.1.5", u"192.168.?", false},
        {u"192.168.1.5", u"*.1.*", true},
        {u"abc", u"abc", true},
        {u"abc", u"ab", false},
        {u"ab", u"abc", false},
        {u"abc", u"*c", true},
        {u"abc", u"*b", false},
        {u"abc", u"a*b*c", true},
        {u"ac", u"a*b*c", false},
        {u"aXbYc", u"a*b*c", true},
        {u"abc", u"???", true},
        {u"abc", u"????", false},
        {u"abc", u"*?*?*?*", true},
        {u"ab", u"*?*?*?*", false},
        {u"a*c", u"a\\*c", false}, // no escape character
        {u"a\\bc", u"a\\*c", true},
        {u"[a]", u"[a]", true}, // no character classes
        {u"a", u"[a]", false},
        {u"中文名字", u"中*字", true},
        {u"中文名字", u"?文??", true},
        {u"steve", u"st*ve*", true},
        {u"mississippi", u"*sip*", true},
        {u"mississippi", u"m*iss*ppi", true},
        {u"mississippi", u"m*x*", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Wildcard::match(String(c.text), String(c.pattern)), c.match)
            << String(c.text).toBinary().data() << " ~ " << String(c.pattern).toBinary().data();
    }
}

TEST(WildcardTest, LongTextsStayExact) {
    // Equal units give a star many possible ends, and 2001 question marks ask for one unit more
    // than the text has.
    String text(2000, u'a');
    EXPECT_TRUE(Wildcard::match(text, String(u"*a")));
    EXPECT_TRUE(Wildcard::match(text, String(u"a*a*a*a*a*a*a*a*a*a")));
    EXPECT_FALSE(Wildcard::match(text, String(u"*b*")));
    EXPECT_TRUE(Wildcard::match(text, text));
    String pattern(2001, u'?');
    EXPECT_FALSE(Wildcard::match(text, pattern));
}

} // namespace
} // namespace qk::core
