/*
 * Pins down how doubles become text and how text becomes doubles. Writing has a general form with
 * up to 15 significant digits and a form with fixed decimals; parsing reads the longest valid
 * start of the text. Most tests run a table of inputs and expected results. The last one repeats
 * conversions, integers included, while the process uses a decimal comma, and its helper class
 * restores the settings when it leaves scope.
 */
#include "core/Double.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "core/Integer.h"
#include "core/Long.h"
#include "core/String.h"
#include "tests/support/CorePrinters.h"
#include "tests/support/TestSupport.h"

namespace qk::core {
namespace {

TEST(DoubleTest, ShortestTextUpToFifteenDigits) {
    // Fifteen digits hide binary rounding: 0.1 + 0.2 is 0.30000000000000004 but prints as 0.3. The
    // exponent form begins at 1e15 and below 0.0001, as with printf's %.15g.
    struct Case {
        double value;
        const char16_t* text;
    } cases[] = {
        {0.1, u"0.1"},
        {1.0, u"1"},
        {1234.5, u"1234.5"},
        {0.1 + 0.2, u"0.3"},
        {0.0, u"0"},
        {-0.0, u"-0"},
        {-2.5, u"-2.5"},
        {123456789012345.0, u"123456789012345"},
        {1e15, u"1e+15"},
        {1e20, u"1e+20"},
        {0.0001, u"0.0001"},
        {0.00001, u"1e-05"},
        {1.0 / 3.0, u"0.333333333333333"},
        {1.7976931348623157e308, u"1.79769313486232e+308"},
        {5e-324, u"4.94065645841247e-324"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Double(c.value).toString(), c.text) << c.value;
    }
    EXPECT_EQ(Double(Double::infinity()).toString(), u"inf");
    EXPECT_EQ(Double(Double::negativeInfinity()).toString(), u"-inf");
}

TEST(DoubleTest, FixedPrecision) {
    // Exact ties go to the even digit: 12.5 gives 12, 13.5 gives 14 and -1.25 gives -1.2. A
    // negative precision falls back to six decimals.
    struct Case {
        double value;
        int precision;
        const char16_t* text;
    } cases[] = {
        {1.5, 2, u"1.50"},
        {2.0 / 3.0, 3, u"0.667"},
        {-1.25, 1, u"-1.2"},
        {12.5, 0, u"12"},
        {13.5, 0, u"14"},
        {1.5, -1, u"1.500000"},
        {1e20, 1, u"100000000000000000000.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Double(c.value).toString(c.precision), c.text) << c.value << " " << c.precision;
    }
    // The text is cut at 2047 units.
    for (int precision : {2000, 2045, 2046, 2047, 5000}) {
        String text = Double(0.5).toString(precision);
        // "0." takes two units, so precision 2045 just fits in 2047 and 2046 is the first to lose
        // a digit.
        EXPECT_EQ(text.length(), precision + 2 > 2047 ? 2047 : precision + 2) << precision;
        EXPECT_EQ(text.left(3), u"0.5");
        EXPECT_EQ(text.indexOf(u'1'), -1);
    }
    // Uncut this would be 2311 units: a sign, 309 digits, the point and 2000 decimals.
    EXPECT_EQ(Double(-1e308).toString(2000).length(), 2047);
}

TEST(DoubleTest, Parse) {
    // Leading spaces are skipped and reading stops at the first unit that doesn't fit, so "1,5"
    // gives 1. Text without a number gives 0, overflow gives infinity, and hexadecimal is read
    // too.
    struct Case {
        const char16_t* text;
        double value;
    } cases[] = {
        {u"1.5", 1.5}, {u"  -2.25e2xyz", -225.0}, {u"abc", 0.0},   {u"", 0.0},
        {u".5", 0.5},  {u"1e400", HUGE_VAL},      {u"+3", 3.0},    {u"1,5", 1.0},
        {u"7.", 7.0},  {u"1.5\u00e9", 1.5},       {u"0x10", 16.0},
    };
    for (const Case& c : cases) {
        String text(c.text);
        EXPECT_EQ(Double::parse(text), c.value) << testing::PrintToString(text);
        EXPECT_EQ(Double(text).value, c.value) << testing::PrintToString(text);
    }
    EXPECT_TRUE(Double::isNaN(Double::parse(String(u"nan"))));
    EXPECT_EQ(Double::parse(String(u"-inf")), Double::negativeInfinity());
    // Every 15-digit text reads back to the value it was written from.
    for (double v : {0.1, 1234.5, 3.14159265358979, -6.02214076e23, 1e-300}) {
        // Texts are compared because a double can need 17 digits, so 15 don't restore every value
        // bit for bit.
        EXPECT_EQ(Double(Double::parse(Double(v).toString())).toString(), Double(v).toString());
    }
}

TEST(DoubleTest, Constants) {
    EXPECT_EQ(Double::maxValue(), 1.7976931348623157e308);
    EXPECT_EQ(Double::lowestValue(), -1.7976931348623157e308);
    EXPECT_EQ(Double::epsilon(), std::ldexp(1.0, -52));
    EXPECT_TRUE(std::isinf(Double::infinity()) && Double::infinity() > 0);
    EXPECT_TRUE(std::isinf(Double::negativeInfinity()) && Double::negativeInfinity() < 0);
    EXPECT_TRUE(Double::isNaN(std::nan("")));
    EXPECT_FALSE(Double::isNaN(1.0));
    EXPECT_TRUE(Double::approxEqual(0.1 + 0.2, 0.3));
    // Doubles near 1e20 lie 16384 apart, so the sum really is another value, four steps up.
    EXPECT_FALSE(Double::approxEqual(1e20, 1e20 + 65536)) << "an absolute tolerance";
    EXPECT_FALSE(Double::approxEqual(1.0, 1.0 + 2 * Double::epsilon()));
    EXPECT_EQ(Double().value, 0.0);
}

// Builds a German locale (decimal comma) in a sandbox and makes it the
// process's, as the UI toolkit does at start-up; number text must not change.
class GermanLocale {
public:
    explicit GermanLocale(const std::string& folder) {
        std::string command =
            "localedef --no-archive -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            return;
        }
        const char* old = std::getenv("LOCPATH");
        // An unset variable and an empty one are different states, so a flag is kept beside the
        // text.
        m_hadPath = old != nullptr;
        // The text is copied before setenv, which may invalidate the pointer from getenv.
        m_oldPath = old ? old : "";
        setenv("LOCPATH", folder.c_str(), 1);
        // LOCPATH must be set first, as glibc looks there for the compiled locale; setlocale
        // returns null if it can't load it.
        m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~GermanLocale() {
        std::setlocale(LC_ALL, "C");
        if (m_hadPath) {
            setenv("LOCPATH", m_oldPath.c_str(), 1);
        } else {
            unsetenv("LOCPATH");
        }
    }
    bool active() const { return m_active; }

private:
    bool m_active = false;
    bool m_hadPath = false;
    std::string m_oldPath;
};

TEST(DoubleTest, NumberTextIgnoresTheProcessLocale) {
    // Declared before the locale so that it is destroyed after it.
    qk::test::Sandbox sandbox;
    GermanLocale german(sandbox.path());
    if (!german.active()) {
        GTEST_SKIP() << "localedef or the de_DE locale source is missing (Debian package locales)";
    }
    char probe[16];
    // snprintf follows the locale. Without this proof the checks below could pass with the comma
    // never in force.
    std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the locale really uses a decimal comma";

    EXPECT_EQ(Double(1.5).toString(), u"1.5");
    EXPECT_EQ(Double(1234567.25).toString(), u"1234567.25");
    EXPECT_EQ(Double(1.5).toString(2), u"1.50");
    EXPECT_EQ(Double(1e20).toString(), u"1e+20");
    EXPECT_EQ(Double::parse(String(u"1.5")), 1.5);
    // A parser that followed this locale would return 1.5 here.
    EXPECT_EQ(Double::parse(String(u"1,5")), 1.0);
    EXPECT_EQ(String(u"2.75").toDouble(), 2.75);
    EXPECT_EQ(Integer(1234567).toString(), u"1234567");
    EXPECT_EQ(Long(-9876543210LL).toString(), u"-9876543210");
    // German groups thousands with a dot, but here the dot just ends the integer.
    EXPECT_EQ(Integer::parse(String(u"1.234")), 1);
    EXPECT_EQ(String(u"1234567").toInt(), 1234567);
}

} // namespace
} // namespace qk::core
