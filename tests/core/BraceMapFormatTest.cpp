/*
 * Tests a text format that stores a string map as key{value} entries written one after another.
 * Decoding is checked against expected entries, encoding against exact text, and a round trip
 * shows that encode leaves out what decode could not restore. The encoder returns the number of
 * entries it left out, so 0 means the whole map was written.
 */
#include "core/BraceMapFormat.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "core/Dictionary.h"
#include "core/String.h"
#include "tests/support/TestText.h"

namespace qk::core {
namespace {

using qk::test::toUtf8;

using Entries = std::vector<std::pair<std::string, std::string>>;

// Flattens the map in its iteration order, which is key order, so a comparison covers order and
// content and a failure prints readable UTF-8.
Entries entries(const Dictionary<String>& d) {
    Entries out;
    for (const auto& e : d) {
        out.emplace_back(toUtf8(e.first), toUtf8(e.second));
    }
    return out;
}

// A value ends at the brace that balances its opening one: in "k{a{b}c}" the depth runs 1, 2, 1,
// 0. An entry that is never closed is dropped, and the ones before it stay. Only the part of a key
// after the last blank or control character counts, so "x y" gives "y". A repeated key keeps its
// last value.
TEST(BraceMapFormatTest, Decodes) {
    struct Case {
        const char16_t* text;
        Entries expected;
    };
    const Case cases[] = {
        {u"a{1}b{2}", {{"a", "1"}, {"b", "2"}}},
        {u"a{1}\r\nb{2}\r\n", {{"a", "1"}, {"b", "2"}}},
        {u"x y{v}", {{"y", "v"}}},
        {u"k{a{b}c}", {{"k", "a{b}c"}}},
        {u"k{abc", {}},
        {u"a{1}k{abc", {{"a", "1"}}},
        {u"a{1}k{a{b}", {{"a", "1"}}},
        {u"", {}},
        {u"{v}", {{"", "v"}}},
        {u"a}b{v}", {{"a}b", "v"}}},
        {u"k{}", {{"k", ""}}},
        {u"k{line1\r\n line2 }", {{"k", "line1\r\n line2 "}}},
        {u"a{1}a{2}", {{"a", "2"}}},
        {u"a{1}trailing", {{"a", "1"}}},
        {u"a{1}}b{2}", {{"a", "1"}, {"}b", "2"}}},
        {u"\tkey\x01{v}", {{"", "v"}}},
        {u"k{\u4E2D\u6587}", {{"k", "\xE4\xB8\xAD\xE6\x96\x87"}}},
        {u"java.args{-Xmx1G -Dx={y}}", {{"java.args", "-Xmx1G -Dx={y}"}}},
    };
    for (const auto& c : cases) {
        Dictionary<String> out;
        // The target starts with an unrelated entry to show that decoding replaces the content
        // instead of merging into it.
        out[String(u"stale")] = String(u"x");
        BraceMapFormat::decode(String(c.text), &out);
        EXPECT_EQ(entries(out), c.expected) << toUtf8(String(c.text));
    }
    BraceMapFormat::decode(String(u"a{1}"), nullptr);
}

TEST(BraceMapFormatTest, EncodesInKeyOrder) {
    Dictionary<String> d;
    d[String(u"b")] = String(u"2");
    d[String(u"a")] = String(u"1");
    d[String(u"nested")] = String(u"x{y{z}}");
    d[String(u"multi")] = String(u"l1\r\nl2 ");
    String out(u"stale");
    EXPECT_EQ(BraceMapFormat::encode(d, &out), 0);
    EXPECT_EQ(toUtf8(out), "a{1}b{2}multi{l1\r\nl2 }nested{x{y{z}}}");
    // Without a target the call still works and returns the count.
    EXPECT_EQ(BraceMapFormat::encode(d, nullptr), 0);
    Dictionary<String> empty;
    EXPECT_EQ(BraceMapFormat::encode(empty, &out), 0);
    EXPECT_EQ(out.length(), 0);
}

// Equal numbers of braces are not enough: in "}{" the first brace would already end the value.
// Keys may contain a closing brace, but not an opening one or white space, because decoding would
// cut them there.
TEST(BraceMapFormatTest, LeavesOutEntriesThatWouldNotReadBack) {
    struct Case {
        const char16_t* key;
        const char16_t* value;
        bool written;
    };
    const Case cases[] = {
        {u"ok", u"v", true},         {u"java.opts", u"-Dx={", false}, // would swallow every later entry
        {u"close", u"a}b", false},   {u"reversed", u"}{", false},     {u"balanced", u"{a}{b}", true},
        {u"has space", u"v", false}, {u"has\nbreak", u"v", false},    {u"has{brace", u"v", false},
        {u"has}close", u"v", true},  {u"", u"empty key", true},       {u"zz", u"last", true},
    };
    Dictionary<String> d;
    int expectedSkipped = 0;
    for (const auto& c : cases) {
        d[String(c.key)] = String(c.value);
        expectedSkipped += c.written ? 0 : 1;
    }
    String out;
    EXPECT_EQ(BraceMapFormat::encode(d, &out), expectedSkipped);
    Dictionary<String> back;
    BraceMapFormat::decode(out, &back);
    for (const auto& c : cases) {
        EXPECT_EQ(back.contains(String(c.key)), c.written) << toUtf8(String(c.key));
        if (c.written) {
            EXPECT_EQ(toUtf8(back.value(String(c.key))), toUtf8(String(c.value)));
        }
    }
    // 11 entries less 6 skipped leave 5. The count also catches stray entries that the lookups by
    // key above would miss.
    EXPECT_EQ(back.count(), static_cast<int>(std::size(cases)) - expectedSkipped);
}

} // namespace
} // namespace qk::core
