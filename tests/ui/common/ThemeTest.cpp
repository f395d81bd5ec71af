/*
 * Checks the theme colour, the lighter and darker shades made from it, and how they replace colour
 * names in a style sheet.
 */
#include "ui/common/Theme.h"

#include <gtest/gtest.h>

namespace {

TEST(ThemeTest, ColourAndItsName) {
    EXPECT_EQ(Theme::color(), QColor(97, 127, 72));
    EXPECT_EQ(Theme::color().name(), QStringLiteral("#617f48"));
}

// SIENNA becomes the colour itself, SADDLEBROWN the shade 20 lower and PERU the shade 20 higher in
// each component. Other colour names, such as SNOW and GRAY, must pass through untouched.
TEST(ThemeTest, ReplacesEveryPlaceholderAndLeavesPlainColours) {
    const QString sheet = QStringLiteral("a{color:SIENNA;border:1px solid SIENNA;}\n"
                                         "b{color:SADDLEBROWN;background:PERU;}\n"
                                         "c{selection-color:SNOW;color:GRAY;background:white;}");
    const QString themed = Theme::apply(sheet, Theme::color());
    EXPECT_EQ(themed, QStringLiteral("a{color:rgb(97,127,72);border:1px solid rgb(97,127,72);}\n"
                                     "b{color:rgb(77,107,52);background:rgb(117,147,92);}\n"
                                     "c{selection-color:SNOW;color:GRAY;background:white;}"));
}

// Each component is limited by itself: 10 - 20 stops at 0 while 255 - 20 gives 235. Upwards, 236 +
// 20 is cut to 255 and 235 + 20 just reaches it.
TEST(ThemeTest, ShadesStayWithinTheComponentRange) {
    const struct {
        QColor color;
        int delta;
        const char* expected;
    } cases[] = {
        {QColor(97, 127, 72), 0, "rgb(97,127,72)"},      {QColor(97, 127, 72), -20, "rgb(77,107,52)"},
        {QColor(97, 127, 72), 20, "rgb(117,147,92)"},    {QColor(10, 0, 255), -20, "rgb(0,0,235)"},
        {QColor(250, 236, 235), 20, "rgb(255,255,255)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Theme::rgbText(c.color, c.delta), QString::fromLatin1(c.expected));
    }
}

} // namespace
