/*
 * Covers how String compares, parses to numbers and dates, and converts to bytes. Comparison
 * follows the little-endian bytes of the UTF-16 units, so the low byte of a unit decides before
 * its high byte. Number parsing reports no error: it reads the longest usable prefix and gives 0
 * when there is none, while toBool wants the whole word. Byte conversion comes in a returning form
 * and in one that overwrites a Binary the caller passes. The OEM test changes a shared charset
 * setting and puts it back through a scope guard.
 */
#include "core/String.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "core/DateTime.h"
#include "core/platform/CodePage.h"
#include "tests/support/CorePrinters.h"
#include "tests/support/TestText.h"

namespace qk::core {
namespace {

using qk::test::toBytes;

// ---- the String order ----

TEST(StringTest, SortsByLittleEndianBytes) {
    // The units as bytes are 00 01 for U+0100, 42 00 for B and 61 00 for a; numeric order would
    // put U+0100 last.
    std::vector<String> list = {String(u"b"), String(u"B"), String(u"a"), String(u"ab"), String(u"\u0100")};
    std::sort(list.begin(), list.end());
    std::vector<String> expected = {String(u"\u0100"), String(u"B"), String(u"a"), String(u"ab"),
                                    String(u"b")};
    EXPECT_EQ(list, expected);
}

TEST(StringTest, PairsAgainstTheNumericOrder) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        bool less; // a < b
    } cases[] = {
        {u"\u0100", u"A", true}, // 00 01 before 41 00: the low byte decides
        {u"A", u"\u0141", true}, // 41 00 before 41 01
        {u"\u0100", u"\u0141", true},
        {u"\u00ff", u"\u0100", false}, // ff 00 after 00 01
        {u"\u0201", u"\u0102", true},  // 01 02 before 02 01
        {u"ab", u"abc", true},
        {u"", u"a", true},
        {u"", u"", false},
        {u"Z", u"a", true},
        {u"\uffff", u"\u00ff", false}, // ff ff after ff 00
        {u"x\u0100", u"xA", true},
    };
    for (const Case& c : cases) {
        String a(c.a), b(c.b);
        SCOPED_TRACE(testing::PrintToString(a) + " vs " + testing::PrintToString(b));
        EXPECT_EQ(a < b, c.less);
        EXPECT_EQ(b > a, c.less);
        // The negated checks also fix the equal pair: for two empty texts a < b is false, so a >=
        // b and b <= a must hold.
        EXPECT_EQ(a >= b, !c.less);
        EXPECT_EQ(b <= a, !c.less);
    }
    EXPECT_FALSE(String(u"ab") < String(u"ab"));
    EXPECT_TRUE(String(u"ab") <= String(u"ab"));
    EXPECT_TRUE(String(u"ab") >= String(u"ab"));
}

// ---- numbers ----

TEST(StringTest, ToIntReadsLikeWcstolAndClamps) {
    // One table serves both widths: 99999999999 is clamped to 2147483647 by toInt but fits toLong.
    // One sign may stand directly before the digits, and the base is ten, so 0x10 stops after the
    // 0.
    struct Case {
        const char16_t* text;
        int value;
        long long longValue;
    } cases[] = {
        {u"12abc", 12, 12},
        {u" -7", -7, -7},
        {u"abc", 0, 0},
        {u"", 0, 0},
        {u"99999999999", 2147483647, 99999999999LL},
        {u"2147483647", 2147483647, 2147483647LL},
        {u"2147483648", 2147483647, 2147483648LL},
        {u"-2147483648", -2147483647 - 1, -2147483648LL},
        {u"-2147483649", -2147483647 - 1, -2147483649LL},
        {u"-99999999999999999999999", -2147483647 - 1, -9223372036854775807LL - 1},
        {u"+5", 5, 5},
        {u"\t\n\v\f\r 8", 8, 8},
        {u"- 5", 0, 0},
        {u"+-5", 0, 0},
        {u"0x10", 0, 0},
        {u"007", 7, 7},
        {u"1 2", 1, 1},
        {u"\u00a05", 0, 0}, // a no-break space is not white space
        {u"\uff15", 0, 0},  // nor is a full-width digit a digit
        {u"1.9", 1, 1},
    };
    for (const Case& c : cases) {
        String s(c.text);
        EXPECT_EQ(s.toInt(), c.value) << testing::PrintToString(s);
        EXPECT_EQ(s.toLong(), c.longValue) << testing::PrintToString(s);
    }
    const char16_t withZero[] = {u'1', 0, u'2'};
    EXPECT_EQ(String(withZero, 3).toInt(), 1) << "reading stops at a zero unit";
}

TEST(StringTest, ToLongAndNarrowForms) {
    struct Case {
        const char16_t* text;
        long long value;
    } cases[] = {
        {u"9223372036854775807", 9223372036854775807LL},
        {u"9223372036854775808", 9223372036854775807LL},
        {u"-9223372036854775808", -9223372036854775807LL - 1},
        {u"-9223372036854775809", -9223372036854775807LL - 1},
        {u"99999999999", 99999999999LL},
        {u"  -42x", -42},
        {u"x", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.text).toLong(), c.value) << testing::PrintToString(String(c.text));
    }
    // The narrow forms keep the low bits instead of clamping: 300 - 256 = 44, -129 + 256 = 127 and
    // 70000 - 65536 = 4464.
    EXPECT_EQ(String(u"300").toByte(), 44);
    EXPECT_EQ(String(u"-129").toByte(), 127);
    EXPECT_EQ(String(u"70000").toShort(), 4464);
    EXPECT_EQ(String(u"-32768").toShort(), -32768);
    EXPECT_DOUBLE_EQ(String(u" 1.5e3x").toDouble(), 1500.0);
    EXPECT_EQ(String(u"abc").toDouble(), 0.0);
}

TEST(StringTest, ToBool) {
    // Letter case is ignored but length is not: a blank on either side or an extra letter gives
    // false.
    struct Case {
        const char16_t* text;
        bool value;
    } cases[] = {
        {u"true", true}, {u"TRUE", true}, {u"TrUe", true},   {u" true", false}, {u"true ", false},
        {u"1", false},   {u"yes", false}, {u"false", false}, {u"", false},      {u"truee", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.text).toBool(), c.value) << testing::PrintToString(String(c.text));
    }
}

TEST(StringTest, ToDateTimeIsTheDateParse) {
    String text(u"2016-03-05 07:08:09");
    DateTime parsed = text.toDateTime();
    EXPECT_EQ(parsed, DateTime(text));
    // The two sides above could agree on a failed parse; the year shows that the text was read.
    EXPECT_EQ(parsed.year(), 2016);
}

// ---- bytes ----

TEST(StringTest, Utf8) {
    // The text is a u16string because some cases need a lone surrogate or an embedded zero, which
    // is where the output ends. The expected literal is split before b, or the hex escape would
    // take it as another digit.
    struct Case {
        std::u16string text;
        std::string utf8;
    } cases[] = {
        {u"", ""},
        {u"abc", "abc"},
        {u"\u4e2d", "\xE4\xB8\xAD"},
        {u"\u00e9", "\xC3\xA9"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, u'\xD800'), "\xEF\xBF\xBD"},
        {std::u16string(u"a") + u'\xDC00' + u"b", "a\xEF\xBF\xBD"
                                                  "b"},
        {std::u16string(u"a\0b", 3), "a"},
    };
    for (const Case& c : cases) {
        String s(c.text);
        SCOPED_TRACE(testing::PrintToString(s));
        EXPECT_EQ(toBytes(s.toBinary()), c.utf8);
        // The old content has to disappear, and a zero byte must follow the last counted one.
        Binary out("stale");
        s.toBinary(&out);
        EXPECT_EQ(toBytes(out), c.utf8);
        EXPECT_EQ(out.data()[out.length()], '\0');
    }
    String::EMPTY.toBinary(nullptr); // nothing to write to: no effect
    // Worst case for the sized buffer: three bytes for every unit.
    String wide(1000, u'\u4e2d');
    // A surrogate pair takes four bytes for two units, so three per unit is the upper limit and
    // 1000 units can need 3000 bytes.
    EXPECT_EQ(wide.toBinary().length(), 3000);
    EXPECT_EQ(wide.toBinary().toString(), wide);
}

// Restores the locale charset that ANSI and OEM use, even when a test fails.
class LegacyCharset {
public:
    // The destructor sets null and not the charset that was active before, so two guards must not
    // be nested: the end of the inner one would also undo the outer.
    explicit LegacyCharset(const char* charset) { platform::setLegacyCharset(charset); }
    ~LegacyCharset() { platform::setLegacyCharset(nullptr); }
};

TEST(StringTest, OemCodePage) {
    {
        LegacyCharset gbk("GBK");
        EXPECT_EQ(toBytes(String(u"\u4e2d").toOemBinary()), "\xD6\xD0");
        EXPECT_EQ(toBytes(String(u"a\u4e2db").toOemBinary()), "a\xD6\xD0"
                                                              "b");
        EXPECT_EQ(toBytes(String(u"\uac00\u4e2d").toOemBinary()), "?\xD6\xD0") << "GBK lacks the character";
        Binary out("stale");
        String().toOemBinary(&out);
        EXPECT_EQ(out.length(), 0);
        String(u"x").toOemBinary(nullptr);
    }
    {
        LegacyCharset utf8("UTF-8");
        EXPECT_EQ(toBytes(String(u"\u4e2d").toOemBinary()), "\xE4\xB8\xAD");
    }
}

} // namespace
} // namespace qk::core
