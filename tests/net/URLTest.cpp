/*
 * Splits and joins URLs, percent-codes bytes, and builds and parses query strings, each checked
 * against literal text. Results are turned into UTF-8 or raw bytes for most comparisons, so a
 * wrong escape shows as a wrong byte. Two tests also send one direction's output through the
 * other: parsed URLs through toString(), and buildQuery() through parseQuery().
 */
#include "net/URL.h"
#include "tests/support/TestText.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using qk::core::Binary;
using qk::core::Dictionary;
using qk::core::String;
using qk::net::URL;
using qk::test::toBytes;
using qk::test::toUtf8;

struct ParseCase {
    const char16_t* text;
    const char* scheme;
    const char* host;
    const char* path;
    const char* query;
    const char* fragment;
    bool roundTrips;
};

TEST(URLTest, SplitsIntoFiveParts) {
    // Some rows hold a separator where it no longer counts: "://" after a "/" stays in the path,
    // "/" after "?" in the query, and "?" after "#" in the fragment.
    const ParseCase cases[] = {
        {u"s://h/a/b?x=1#top", "s", "h", "/a/b", "x=1", "top", true},
        {u"h:8080/p", "", "h:8080", "/p", "", "", true},
        {u"a/b://c", "", "a", "/b://c", "", "", true},
        {u"s://h?q=1", "s", "h", "", "q=1", "", true},
        {u"http://127.0.0.1:80", "http", "127.0.0.1:80", "", "", "", true},
        {u"s://h/p#f?x", "s", "h", "/p", "", "f?x", true},
        {u"s://h#f", "s", "h", "", "", "f", true},
        {u"s://h/a?b/c#d", "s", "h", "/a", "b/c", "d", true},
        {u"", "", "", "", "", "", true},
        {u"://h/p", "", "h", "/p", "", "", false},
        {u"s://", "s", "", "", "", "", true},
        // An empty path after "/" is kept as "/".
        {u"s://h/", "s", "h", "/", "", "", true},
        // An empty query after "?" reads as no query.
        {u"s://h/p?", "s", "h", "/p", "", "", false},
        {u"s://h/p?#", "s", "h", "/p", "", "", false},
    };
    for (const ParseCase& c : cases) {
        const URL url{String(c.text)};
        SCOPED_TRACE(toUtf8(String(c.text)));
        EXPECT_EQ(toUtf8(url.scheme), c.scheme);
        EXPECT_EQ(toUtf8(url.host), c.host);
        EXPECT_EQ(toUtf8(url.path), c.path);
        EXPECT_EQ(toUtf8(url.query), c.query);
        EXPECT_EQ(toUtf8(url.fragment), c.fragment);
        if (c.roundTrips) {
            EXPECT_EQ(toUtf8(url.toString()), toUtf8(String(c.text)));
        }
    }
}

TEST(URLTest, ToStringTakesOnlyFlaggedNonEmptyParts) {
    const URL url(u"s://h/a?x=1#top");
    // The flags follow the order scheme, host, path, query, fragment. Each separator goes with its
    // part, so "://" vanishes with the scheme and "?" stays with a lone query.
    EXPECT_EQ(toUtf8(url.toString(false, true, true, false, false)), "h/a");
    EXPECT_EQ(toUtf8(url.toString(true, true, false, false, false)), "s://h");
    EXPECT_EQ(toUtf8(url.toString(false, false, false, true, true)), "?x=1#top");
    EXPECT_EQ(toUtf8(URL().toString()), "");
    EXPECT_EQ(toUtf8(URL::empty().toString()), "");
    // Equal addresses show that empty() hands out one shared object.
    EXPECT_EQ(&URL::empty(), &URL::empty());
}

TEST(URLTest, EncodesEveryByteButLettersDigitsAndDot) {
    EXPECT_EQ(toUtf8(URL::encode(Binary("a b-c.d"))), "a%20b%2Dc.d");
    EXPECT_EQ(toUtf8(URL::encode(Binary("-_~*"))), "%2D%5F%7E%2A");
    EXPECT_EQ(toUtf8(URL::encode(Binary("AZaz09"))), "AZaz09");
    // Encoding works on bytes, so one character of three UTF-8 bytes gives three escapes.
    EXPECT_EQ(toUtf8(URL::encode(String(u"中").toBinary())), "%E4%B8%AD");
    const char raw[] = {'\0', '\xFF'};
    // The length is passed because the leading NUL would end a C string at once.
    EXPECT_EQ(toUtf8(URL::encode(Binary(raw, 2))), "%00%FF");
    EXPECT_EQ(toUtf8(URL::encode(Binary())), "");
}

TEST(URLTest, DecodesPlusAndPercentSequences) {
    struct Case {
        const char16_t* text;
        std::string expected;
    };
    // An escape cut off by the end of the text is dropped, but a complete one with a wrong digit
    // stays. In "%%41" the first "%" stays as text and reading resumes right after it, so "%41"
    // still becomes "A".
    const Case cases[] = {
        {u"a+b%41", "a bA"},
        {u"ab%4", "ab"},
        {u"ab%", "ab"},
        {u"%e4%B8%ad", "\xE4\xB8\xAD"},
        // Not two hex digits: the "%" stays as text.
        {u"%zz", "%zz"},
        {u"100%x1", "100%x1"},
        {u"%4g", "%4g"},
        {u"%%41", "%A"},
        {u"", ""},
        {u"%00a", std::string("\0a", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(String(c.text)));
        EXPECT_EQ(toBytes(URL::decode(String(c.text))), c.expected);
    }
    // A unit beyond ASCII gives its low byte.
    EXPECT_EQ(toBytes(URL::decode(String(u"\u4E41"))), "\x41");
}

TEST(URLTest, BuildsQueryInKeyOrder) {
    // "b" goes in before "a", so the result's order cannot come from insertion.
    Dictionary<String> params;
    params[String(u"b")] = String(u"2");
    params[String(u"a")] = String(u"x y");
    EXPECT_EQ(toUtf8(URL::buildQuery(params)), "a=x%20y&b=2");
    EXPECT_EQ(toUtf8(URL::buildQuery(Dictionary<String>())), "");
    // Keys are encoded too, or their "&" and "=" would read back as separators.
    Dictionary<String> special;
    special[String(u"k&=")] = String(u"中");
    EXPECT_EQ(toUtf8(URL::buildQuery(special)), "k%26%3D=%E4%B8%AD");
}

TEST(URLTest, ParsesQueryLaterKeysWin) {
    // The second "a" replaces the first, and "b" without "=" still counts as a key, which makes
    // two entries.
    const Dictionary<String> parsed = URL::parseQuery(String(u"a=1&a=2&b"));
    EXPECT_EQ(parsed.count(), 2);
    EXPECT_EQ(toUtf8(parsed.value(String(u"a"))), "2");
    EXPECT_TRUE(parsed.contains(String(u"b")));
    EXPECT_EQ(toUtf8(parsed.value(String(u"b"))), "");

    EXPECT_EQ(URL::parseQuery(String()).count(), 0);
    // The empty piece after the last "&" is an entry with an empty key, hence two.
    const Dictionary<String> trailing = URL::parseQuery(String(u"x=%E4%B8%AD+1&"));
    EXPECT_EQ(trailing.count(), 2);
    EXPECT_EQ(trailing.value(String(u"x")), String(u"中 1"));
    EXPECT_TRUE(trailing.contains(String()));
    // Only the first "=" splits; later ones belong to the value.
    const Dictionary<String> equals = URL::parseQuery(String(u"k=a=b"));
    EXPECT_EQ(toUtf8(equals.value(String(u"k"))), "a=b");
}

TEST(URLTest, QueryRoundTrips) {
    Dictionary<String> params;
    // A "+" left unescaped would come back as a blank, and "&" would cut the value short.
    params[String(u"user")] = String(u"名 字&=+%");
    params[String(u"_")] = String(u"12345");
    params[String(u"empty")] = String();
    EXPECT_TRUE(URL::parseQuery(URL::buildQuery(params)) == params);
}

} // namespace
