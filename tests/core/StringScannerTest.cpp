/*
 * Walks a scanner through short texts and checks both the piece returned and the position left
 * behind. The scanner is a cursor over borrowed UTF-16 units: finds look ahead without moving,
 * reads return text and advance. Indexes and positions count units from the start of the text.
 * Several blocks run a chain of calls on one scanner, so an expectation there depends on the calls
 * before it and they cannot be reordered.
 */
#include "core/StringScanner.h"

#include <string>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "core/Set.h"
#include "core/String.h"
#include "tests/support/TestText.h"

namespace qk::core {
namespace {

using qk::test::toUtf8;

// The scanner refers to the units of s without owning them, so the String must outlive it; callers
// keep it in a named variable.
StringScanner scan(const String& s) {
    return StringScanner(s.data(), s.length());
}

TEST(StringScannerTest, ConstructionKeepsOnlyRealRanges) {
    const String text(u"abc");
    EXPECT_TRUE(StringScanner().atEnd());
    // Null with a length, a length of zero or below and a reversed pointer pair all have to give
    // an empty scanner.
    EXPECT_TRUE(StringScanner(nullptr, 5).atEnd());
    EXPECT_TRUE(StringScanner(text.data(), 0).atEnd());
    EXPECT_TRUE(StringScanner(text.data(), -1).atEnd());
    EXPECT_TRUE(StringScanner(text.data(), text.data()).atEnd());
    EXPECT_TRUE(StringScanner(text.data() + 2, text.data()).atEnd());
    StringScanner range(text.data(), text.data() + 2);
    EXPECT_EQ(toUtf8(range.rest()), "ab");
    StringScanner empty;
    EXPECT_EQ(empty.rest().length(), 0);
    EXPECT_EQ(empty.readUntil(u'x').length(), 0);
    EXPECT_EQ(empty.read(3).length(), 0);
    EXPECT_EQ(empty.find(String(u"a")), -1);
    EXPECT_EQ(empty.position(), 0);
}

TEST(StringScannerTest, ReadUntilDelimiter) {
    const String text(u"key=value;x");
    struct Case {
        const char16_t* delimiter;
        // keep leaves the delimiter unread: with = at index 3 the position is 3 when kept and 4
        // when consumed. If the delimiter is missing or empty, the rest is returned and the
        // position is the text length, 11.
        bool keep;
        const char* result;
        int position;
    };
    const Case cases[] = {
        {u"=", false, "key", 4},         {u"=", true, "key", 3},       {u"#", false, "key=value;x", 11},
        {u"#", true, "key=value;x", 11}, {u"value", false, "key=", 9}, {u";x", false, "key=value", 11},
        {u"", false, "key=value;x", 11},
    };
    for (const auto& c : cases) {
        StringScanner s = scan(text);
        EXPECT_EQ(toUtf8(s.readUntil(String(c.delimiter), c.keep)), c.result) << toUtf8(String(c.delimiter));
        EXPECT_EQ(s.position(), c.position) << toUtf8(String(c.delimiter));
    }
    StringScanner s = scan(text);
    EXPECT_EQ(toUtf8(s.readUntil(u'=')), "key");
    EXPECT_EQ(toUtf8(s.peek(1)), "v");
    // Keeping the semicolon leaves the position at 9, so the read below has to fetch it before the
    // next field can start.
    EXPECT_EQ(toUtf8(s.readUntil(u';', true)), "value");
    EXPECT_EQ(toUtf8(s.read(1)), ";");
    EXPECT_EQ(toUtf8(s.readUntil(u';')), "x");
    EXPECT_TRUE(s.atEnd());
    EXPECT_EQ(s.readUntil(u';').length(), 0);
}

TEST(StringScannerTest, FindsAreAbsoluteAndFromThePosition) {
    const String text(u"abcabc");
    StringScanner s = scan(text);
    EXPECT_EQ(s.find(String(u"bc")), 1);
    EXPECT_EQ(s.find(u'c'), 2);
    s.skip(2);
    // The search starts at 2 but the answer counts from the start of the text, so it is 4 and not
    // 2.
    EXPECT_EQ(s.find(String(u"bc")), 4);
    EXPECT_EQ(s.find(String(u"")), -1);
    EXPECT_EQ(s.find(String(u"abcabcabc")), -1);
    s.skip(100);
    EXPECT_TRUE(s.atEnd());
    EXPECT_EQ(s.position(), 6);
    s.reset();
    EXPECT_EQ(s.position(), 0);
    s.skip(-4);
    EXPECT_EQ(s.position(), 0);
}

TEST(StringScannerTest, FindComparesWholeUnitsOnly) {
    // Units 0x4100 0x0042: the bytes 00 41 42 00 hold "A\0" (41 00) only across
    // the unit boundary, which must not match the unit 0x0041.
    const char16_t units[] = {0x4100, 0x0042, 0};
    StringScanner s(units, 2);
    EXPECT_EQ(s.find(u'A'), -1);
    EXPECT_EQ(s.find(String(u"A")), -1);
    const char16_t needle[] = {0x0042, 0};
    // The index is in units: the match is at unit 1, which is byte 2.
    EXPECT_EQ(s.find(String(needle)), 1);
}

TEST(StringScannerTest, FindAnyEarliestThenSetOrder) {
    const Set<String> set{String(u"ab"), String(u"b")};
    struct Case {
        const char16_t* text;
        int index;
        const char* which;
    };
    // The lowest index wins over set order: in bab the b at 0 beats ab at 1, although ab comes
    // first in the set. A miss must also empty which.
    const Case cases[] = {{u"xab", 1, "ab"}, {u"xb", 1, "b"}, {u"xyz", -1, ""}, {u"bab", 0, "b"}};
    for (const auto& c : cases) {
        const String text(c.text);
        String which(u"stale");
        EXPECT_EQ(scan(text).findAny(set, &which), c.index);
        EXPECT_EQ(toUtf8(which), c.which);
    }
    // Tie at one index: the member first in the set's order ("a" < "ab") wins.
    const Set<String> tie{String(u"ab"), String(u"a")};
    const String text(u"xab");
    String which;
    EXPECT_EQ(scan(text).findAny(tie, &which), 1);
    EXPECT_EQ(toUtf8(which), "a");
    EXPECT_EQ(scan(text).findAny(Set<String>(), &which), -1);
    EXPECT_EQ(scan(text).findAny(tie, nullptr), 1);

    const String pairs(u"k1=v;k2:v"); // the scanner does not own its text
    StringScanner s = scan(pairs);
    String matched;
    // Consuming = moves to 3; the next read keeps the semicolon and stays at 4, so the last call
    // begins with it. That call finds no # and therefore returns the rest and clears matched.
    EXPECT_EQ(toUtf8(s.readUntilAny(Set<String>{String(u"="), String(u":")}, false, &matched)), "k1");
    EXPECT_EQ(toUtf8(matched), "=");
    EXPECT_EQ(toUtf8(s.readUntilAny(Set<String>{String(u";")}, true, &matched)), "v");
    EXPECT_EQ(toUtf8(s.peek(1)), ";");
    EXPECT_EQ(toUtf8(s.readUntilAny(Set<String>{String(u"#")}, false, &matched)), ";k2:v");
    EXPECT_EQ(matched.length(), 0);
}

TEST(StringScannerTest, UnitSets) {
    const Set<char16_t> digits{u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9'};
    const String text(u"  42abc");
    StringScanner s = scan(text);
    char16_t found = u'?';
    EXPECT_EQ(s.findFirstOf(digits, &found), 2);
    EXPECT_EQ(found, u'4');
    EXPECT_EQ(s.findFirstNotOf(Set<char16_t>{u' '}), 2);
    EXPECT_EQ(toUtf8(s.readWhileIn(Set<char16_t>{u' '})), "  ");
    EXPECT_EQ(toUtf8(s.readWhileIn(digits)), "42");
    // After the two reads only abc is left: no digit is there, and found is reset to 0.
    EXPECT_EQ(s.findFirstOf(digits, &found), -1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(s.findFirstNotOf(Set<char16_t>{u'a', u'b', u'c'}), -1);
    EXPECT_EQ(toUtf8(s.readWhileIn(Set<char16_t>{u'a', u'b', u'c'})), "abc");
    EXPECT_TRUE(s.atEnd());

    const String date(u"2016/3/5T7");
    StringScanner d = scan(date);
    const Set<char16_t> seps{u'-', u'/', u'\\'};
    EXPECT_EQ(toUtf8(d.readUntilAnyOf(seps, false, &found)), "2016");
    EXPECT_EQ(found, u'/');
    // With keep set the slash at 6 stays, and it must be skipped by hand; otherwise the next read
    // would return an empty field.
    EXPECT_EQ(toUtf8(d.readUntilAnyOf(seps, true, &found)), "3");
    EXPECT_EQ(toUtf8(d.peek(1)), "/");
    d.skip(1);
    EXPECT_EQ(toUtf8(d.readUntilAnyOf(seps, false, &found)), "5T7");
    EXPECT_EQ(found, 0);
    EXPECT_TRUE(d.atEnd());
}

TEST(StringScannerTest, PeekAndReadCounts) {
    const String text(u"hello");
    StringScanner s = scan(text);
    EXPECT_EQ(s.peek(0).length(), 0);
    EXPECT_EQ(s.peek(-2).length(), 0);
    // A count beyond the end is cut to what is left, and peek leaves the position where it was.
    EXPECT_EQ(toUtf8(s.peek(10)), "hello");
    EXPECT_EQ(s.position(), 0);
    EXPECT_EQ(toUtf8(s.read(2)), "he");
    EXPECT_EQ(toUtf8(s.rest()), "llo");
    EXPECT_EQ(toUtf8(s.read(10)), "llo");
    EXPECT_TRUE(s.atEnd());
    EXPECT_EQ(s.rest().length(), 0);
}

} // namespace
} // namespace qk::core
