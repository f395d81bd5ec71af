/*
 * Checks the texts of a boolean value and the parsing back from text. One String is built during
 * static initialisation, before main runs, and compared later inside the test.
 */
#include "core/Boolean.h"

#include <gtest/gtest.h>

#include "core/String.h"
#include "tests/support/CorePrinters.h"

namespace qk::core {
namespace {

// The texts are ready for other translation units' static initialisers.
const String TRUE_AT_START_UP = Boolean(true).toString();

TEST(BooleanTest, TextsAndParse) {
    EXPECT_EQ(TRUE_AT_START_UP, u"true");
    EXPECT_FALSE(Boolean().value);
    EXPECT_EQ(Boolean(true).toString(), u"true");
    EXPECT_EQ(Boolean(false).toString(), u"false");
    EXPECT_EQ(Boolean::trueText(), u"true");
    EXPECT_EQ(Boolean::falseText(), u"false");
    // The same address on both calls shows that the text is one shared object, not a new String
    // per call.
    EXPECT_EQ(&Boolean::trueText(), &Boolean::trueText());
    struct Case {
        const char16_t* text;
        bool value;
    } cases[] = {{u"true", true}, {u"True", true}, {u"TRUE", true}, {u"true ", false}, {u" true", false},
                 {u"1", false},   {u"yes", false}, {u"", false},    {u"false", false}, {u"tru", false}};
    // Letter case is ignored, but blanks are not trimmed and "1" or "yes" do not count. The static
    // parse, the constructor and String::toBool must give the same answer for each text.
    for (const Case& c : cases) {
        String text(c.text);
        EXPECT_EQ(Boolean::parse(text), c.value) << testing::PrintToString(text);
        EXPECT_EQ(Boolean(text).value, c.value) << testing::PrintToString(text);
        EXPECT_EQ(text.toBool(), c.value) << testing::PrintToString(text);
    }
    EXPECT_TRUE(Boolean::parse(Boolean(true).toString()));
    EXPECT_FALSE(Boolean::parse(Boolean(false).toString()));
}

} // namespace
} // namespace qk::core
