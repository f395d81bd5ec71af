#include "core/Integer.h"

#include <string>

#include <gtest/gtest.h>

#include "core/Byte.h"
#include "core/Long.h"
#include "core/Short.h"
#include "core/String.h"
#include "tests/support/CorePrinters.h"

// The four integer wrappers share their rules; Integer is the one most callers
// use, so their tests live together here.
namespace qk::core {
namespace {

TEST(IntegerTest, DefaultsAndLimits) {
    EXPECT_EQ(Integer().value, 0);
    EXPECT_EQ(Long().value, 0);
    EXPECT_EQ(Short().value, 0);
    EXPECT_EQ(Byte().value, 0);
    EXPECT_EQ(Integer::maxValue(), 2147483647);
    // The minimum is written as a subtraction because 2147483648 does not fit in int, and the
    // minus sign is applied to the literal afterwards.
    EXPECT_EQ(Integer::minValue(), -2147483647 - 1);
    EXPECT_EQ(Long::maxValue(), 9223372036854775807LL);
    EXPECT_EQ(Long::minValue(), -9223372036854775807LL - 1);
    EXPECT_EQ(Short::maxValue(), 32767);
    EXPECT_EQ(Short::minValue(), -32768);
    EXPECT_EQ(Byte::maxValue(), 127);
    EXPECT_EQ(Byte::minValue(), -128);
    // The wrappers add no storage to the plain integer they hold.
    static_assert(sizeof(Integer) == sizeof(int) && sizeof(Long) == sizeof(long long));
    static_assert(sizeof(Short) == sizeof(short) && sizeof(Byte) == 1);
}

TEST(IntegerTest, DecimalText) {
    struct Case {
        long long value;
        const char16_t* text;
    } cases[] = {
        {0, u"0"}, {-5, u"-5"}, {42, u"42"}, {2147483647, u"2147483647"}, {-2147483648LL, u"-2147483648"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Integer(static_cast<int>(c.value)).toString(), c.text);
        EXPECT_EQ(Long(c.value).toString(), c.text);
    }
    EXPECT_EQ(Long(-9223372036854775807LL - 1).toString(), u"-9223372036854775808");
    EXPECT_EQ(Long(9223372036854775807LL).toString(), u"9223372036854775807");
    EXPECT_EQ(Short(-32768).toString(), u"-32768");
    EXPECT_EQ(Byte(-128).toString(), u"-128");
    EXPECT_EQ(Byte(127).toString(), u"127");
}

TEST(IntegerTest, HexText) {
    struct Case {
        int value;
        const char16_t* text;
    } cases[] = {{255, u"ff"},
                 {-1, u"-1"},
                 {-26, u"-1a"},
                 {0, u"0"},
                 {0x7fffffff, u"7fffffff"},
                 {-2147483647 - 1, u"-80000000"},
                 {4096, u"1000"}};
    // Negative values are written as a sign and a magnitude, not in two's complement: -26 gives
    // -1a, not ffffffe6. The minimum has no positive counterpart in its type, so its magnitude
    // needs care.
    for (const Case& c : cases) {
        EXPECT_EQ(Integer(c.value).toHexString(), c.text) << c.value;
    }
    EXPECT_EQ(Long(-9223372036854775807LL - 1).toHexString(), u"-8000000000000000");
    EXPECT_EQ(Long(0x123456789abcdefLL).toHexString(), u"123456789abcdef");
    EXPECT_EQ(Short(-32768).toHexString(), u"-8000");
    EXPECT_EQ(Byte(-128).toHexString(), u"-80");
    EXPECT_EQ(Byte(-1).toHexString(), u"-1");
}

TEST(IntegerTest, Parse) {
    struct Case {
        const char16_t* text;
        int value;
    } cases[] = {{u"2147483648", 2147483647},       {u"-12abc", -12}, {u"", 0},  {u"  +17", 17},
                 {u"-2147483649", -2147483647 - 1}, {u"abc", 0},      {u"-", 0}, {u"4294967297", 2147483647}};
    // Leading spaces and a plus sign are accepted and reading stops at the first non-digit, so
    // -12abc gives -12. 4294967297 is 2^32 + 1 and would wrap to 1, but it must clamp to
    // 2147483647. The constructor from String has to agree with parse.
    for (const Case& c : cases) {
        String text(c.text);
        EXPECT_EQ(Integer::parse(text), c.value) << testing::PrintToString(text);
        EXPECT_EQ(Integer(text).value, c.value) << testing::PrintToString(text);
    }
    // Byte and Short keep the low bits of the int: no range check.
    EXPECT_EQ(Byte(String(u"300")).value, 44);
    // -129 + 256 = 127, just as 300 above becomes 300 - 256 = 44.
    EXPECT_EQ(Byte::parse(String(u"-129")), 127);
    // The text first clamps to 0x7fffffff, whose low byte ff is -1.
    EXPECT_EQ(Byte::parse(String(u"99999999999")), -1) << "low 8 bits of the clamped int";
    // 70000 - 65536 = 4464.
    EXPECT_EQ(Short(String(u"70000")).value, 4464);
    EXPECT_EQ(Short::parse(String(u"-32769")), 32767);
    EXPECT_EQ(Long::parse(String(u"-9223372036854775808")), -9223372036854775807LL - 1);
    EXPECT_EQ(Long::parse(String(u"18446744073709551616")), 9223372036854775807LL);
    EXPECT_EQ(Long(String(u"123456789012")).value, 123456789012LL);
}

TEST(IntegerTest, ParseHexReadsOnlyTheTrailingDigits) {
    struct Case {
        const char16_t* text;
        long long value;
    } cases[] = {
        {u"1A", 26},
        {u"-1A", -26},
        {u"0x1A", 26},
        {u"G1", 1},
        {u"1G", 0},
        {u"", 0},
        {u"-", 0},
        {u"ff", 255},
        {u"FFFFFFFF", 4294967295LL},
        {u"1a3f\r", 0},
        {u"x-1", 1},
        {u"7fffffffffffffff", 9223372036854775807LL},
        {u"ffffffffffffffff", -1},
        {u"1ffffffffffffffff", -1}, // the 17th digit from the end adds nothing
        {u"-8000000000000000", -9223372036854775807LL - 1},
    };
    // Digits are collected backwards from the end until a non-digit, so x-1 gives 1 and a trailing
    // carriage return gives 0. A minus sign counts at the start of the text. Sixteen digits fill
    // all 64 bits, so ffffffffffffffff is -1.
    for (const Case& c : cases) {
        EXPECT_EQ(Long::parseHex(String(c.text)), c.value) << testing::PrintToString(String(c.text));
    }
    EXPECT_EQ(Integer::parseHex(String(u"ff")), 255);
    EXPECT_EQ(Integer::parseHex(String(u"FFFFFFFF")), -1);
    EXPECT_EQ(Integer::parseHex(String(u"1a3f\r")), 0);
    EXPECT_EQ(Integer::parseHex(String(u"100000001")), 1) << "low 32 bits";
    // The low 16 bits of 0x18000 are 0x8000, which is -32768 as a short.
    EXPECT_EQ(Short::parseHex(String(u"18000")), -32768);
    EXPECT_EQ(Byte::parseHex(String(u"1ff")), -1);
}

TEST(IntegerTest, ParseDigitsTakesOnlyAWholeRunOfDigits) {
    const std::pair<const char16_t*, int> good[] = {
        {u"0", 0}, {u"7", 7}, {u"0042", 42}, {u"25565", 25565}, {u"999999999", 999999999}};
    for (const auto& [text, value] : good) {
        int out = -5;
        EXPECT_TRUE(Integer::parseDigits(String(text), &out));
        EXPECT_EQ(out, value);
    }
    for (const char16_t* text : {u"", u"-1", u"+1", u" 1", u"1 ", u"1.5", u"12a", u"1000000000", u"\uFF11"}) {
        int out = -5;
        EXPECT_FALSE(Integer::parseDigits(String(text), &out));
        EXPECT_EQ(out, -5);
    }
}

// Round trips through the text forms for values across the range.
TEST(IntegerTest, RoundTrips) {
    for (long long v : {0LL, 1LL, -1LL, 9LL, 10LL, -10LL, 123456789LL, -987654321012LL, Long::maxValue(),
                        Long::minValue()}) {
        EXPECT_EQ(Long::parse(Long(v).toString()), v);
        String hex = Long(v).toHexString();
        if (v != Long::minValue()) {
            EXPECT_EQ(Long::parseHex(hex), v) << testing::PrintToString(hex);
        }
    }
}

} // namespace
} // namespace qk::core
