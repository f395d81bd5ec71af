/*
 * Tests JSON in both directions: decode turns text into an Any, a Dictionary or an Array, and
 * encode writes such values back as compact or pretty text. Tables pin the kind and value chosen
 * for numbers and strings, the texts that are refused, the nesting limit and the exact output of
 * the encoder. A round trip then joins both halves. The last test drives JsonBuilder and
 * JsonParser directly: they need begin before they write or parse, and stay started until reset.
 */
#include "core/JSON.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/JsonBuilder.h"
#include "core/JsonParser.h"
#include "tests/support/TestText.h"

namespace qk::core {
namespace {

using qk::test::toUnits;

// Returns the encoded text for use inside a comparison. It checks with EXPECT_TRUE because the
// ASSERT macros need a function that returns void.
String encoded(const Any& value, bool pretty = false) {
    String out;
    EXPECT_TRUE(JSON::encode(value, &out, pretty));
    return out;
}

TEST(JsonTest, NumbersTakeTheSmallestType) {
    struct Case {
        const char16_t* text;
        Any::Kind kind;
        // Rows of kind DOUBLE leave this at 0 and are compared through real; the integer rows do
        // the opposite.
        long long integer;
        double real;
    };
    // Integers take the narrowest type that holds them: 127 is a BYTE, 128 a SHORT. Beyond the
    // range of LONG they clamp to its nearer end. A dot or a lower-case e makes a DOUBLE, even
    // with no digits after it, while 2E3 stops at the E and gives the BYTE 2. Text that no longer
    // fits the number is left over, so 1-2 gives 1 and 1.2.3 gives 1.2.
    const Case cases[] = {
        {u"1", Any::Kind::BYTE, 1, 0},
        {u"-128", Any::Kind::BYTE, -128, 0},
        {u"127", Any::Kind::BYTE, 127, 0},
        {u"128", Any::Kind::SHORT, 128, 0},
        {u"-129", Any::Kind::SHORT, -129, 0},
        {u"300", Any::Kind::SHORT, 300, 0},
        {u"32767", Any::Kind::SHORT, 32767, 0},
        {u"32768", Any::Kind::INT, 32768, 0},
        {u"-32769", Any::Kind::INT, -32769, 0},
        {u"2147483647", Any::Kind::INT, 2147483647, 0},
        {u"2147483648", Any::Kind::LONG, 2147483648LL, 0},
        {u"-2147483649", Any::Kind::LONG, -2147483649LL, 0},
        {u"9223372036854775807", Any::Kind::LONG, 9223372036854775807LL, 0},
        {u"9223372036854775808", Any::Kind::LONG, 9223372036854775807LL, 0},
        {u"99999999999999999999999", Any::Kind::LONG, 9223372036854775807LL, 0},
        {u"-9223372036854775808", Any::Kind::LONG, -9223372036854775807LL - 1, 0},
        {u"-99999999999999999999999", Any::Kind::LONG, -9223372036854775807LL - 1, 0},
        {u"-", Any::Kind::BYTE, 0, 0},
        {u"1-2", Any::Kind::BYTE, 1, 0},
        {u"007", Any::Kind::BYTE, 7, 0},
        {u"2E3", Any::Kind::BYTE, 2, 0},
        {u"1.5", Any::Kind::DOUBLE, 0, 1.5},
        {u"-0.0", Any::Kind::DOUBLE, 0, -0.0},
        {u"1e5", Any::Kind::DOUBLE, 0, 100000},
        {u"1e+5", Any::Kind::DOUBLE, 0, 100000},
        {u"25e-1", Any::Kind::DOUBLE, 0, 2.5},
        {u".", Any::Kind::DOUBLE, 0, 0},
        {u".5", Any::Kind::DOUBLE, 0, 0.5},
        {u"-.5", Any::Kind::DOUBLE, 0, -0.5},
        {u"1.", Any::Kind::DOUBLE, 0, 1},
        {u"1e", Any::Kind::DOUBLE, 0, 1},
        {u"1.2.3", Any::Kind::DOUBLE, 0, 1.2},
        {u"1e400", Any::Kind::DOUBLE, 0, std::numeric_limits<double>::infinity()},
        {u"-1e400", Any::Kind::DOUBLE, 0, -std::numeric_limits<double>::infinity()},
        {u"1e-400", Any::Kind::DOUBLE, 0, 0},
        {u"0.1", Any::Kind::DOUBLE, 0, 0.1},
        {u"123456789.125", Any::Kind::DOUBLE, 0, 123456789.125},
        // Longer than the reader's stack buffer.
        {u"0."
         u"00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         u"000125",
         Any::Kind::DOUBLE, 0, 1.25e-102},
        {u"00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         u"000042",
         Any::Kind::BYTE, 42, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        Any value;
        ASSERT_TRUE(JSON::decode(c.text, &value));
        ASSERT_EQ(value.kind(), c.kind);
        if (c.kind == Any::Kind::DOUBLE) {
            EXPECT_EQ(value.cast<double>(), c.real);
            // -0.0 and 0.0 compare equal, so the sign has to be checked on its own.
            EXPECT_EQ(std::signbit(value.cast<double>()), std::signbit(c.real));
        } else {
            EXPECT_EQ(Any::toLong(value), c.integer);
        }
    }
}

TEST(JsonTest, ValuesDecodeToTheirHeldTypes) {
    Any value;
    ASSERT_TRUE(
        JSON::decode(u"[1, 300, 40000, 5000000000, 1.5, -0.0, true, false, null, \"s\", [], {}]", &value));
    const Any::Kind kinds[] = {Any::Kind::BYTE,   Any::Kind::SHORT,  Any::Kind::INT,   Any::Kind::LONG,
                               Any::Kind::DOUBLE, Any::Kind::DOUBLE, Any::Kind::BOOL,  Any::Kind::BOOL,
                               Any::Kind::EMPTY,  Any::Kind::STRING, Any::Kind::ARRAY, Any::Kind::OBJECT};
    const Array<Any>& list = value.cast<Array<Any>>();
    // The kinds table has one entry for each of the 12 elements. Asserting the count first keeps
    // the loop from reading past its end.
    ASSERT_EQ(list.count(), 12);
    for (int i = 0; i < list.count(); ++i) {
        EXPECT_EQ(list[i].kind(), kinds[i]) << i;
    }
    EXPECT_TRUE(list[6].cast<bool>());
    EXPECT_FALSE(list[7].cast<bool>());

    Dictionary<Any> object;
    ASSERT_TRUE(JSON::decode(u"{\"a\":1,\"b\":2}", &object));
    EXPECT_EQ(object.count(), 2);
    // The cast names signed char because a decoded 1 is held as a BYTE, not as an int.
    EXPECT_EQ(object.value(u"a").cast<signed char>(), 1);
    EXPECT_EQ(object.value(u"b").cast<signed char>(), 2);
}

TEST(JsonTest, StringsUnescape) {
    struct Case {
        const char16_t* text;
        std::u16string value;
    };
    // Hexadecimal digits in an escape may have either case. An escaped surrogate pair becomes the
    // two UTF-16 units of one character, and raw line breaks and tabs inside a string are accepted
    // as they stand.
    const Case cases[] = {
        {u"\"x\\u0041y\"", u"xAy"},
        {u"\"\\\"\\/\\\\\\b\\f\\n\\r\\t\"", u"\"/\\\b\f\n\r\t"},
        {u"\"\\u4E2d\\u00e9\"", u"\u4e2d\u00e9"},
        {u"\"\\ud83d\\ude00\"", u"\xd83d\xde00"},
        {u"\"line\nbreak\ttab\"", u"line\nbreak\ttab"},
        {u"\"\"", u""},
        {u"\"plain \u4e2d\"", u"plain \u4e2d"},
        {u"\"a\\\\\"", u"a\\"},
    };
    for (const Case& c : cases) {
        Any value;
        ASSERT_TRUE(JSON::decode(c.text, &value)) << testing::PrintToString(std::u16string(c.text));
        EXPECT_EQ(toUnits(value.cast<String>()), c.value);
    }
}

TEST(JsonTest, MalformedTextFailsAndLeavesTheOutputAlone) {
    const char16_t* cases[] = {
        u"",           u"   \t\r\n", u"TRUE",         u"nul",        u"{\"a\" 1}",
        u"{\"a\":1,}", u"[1,]",      u"[1 2]",        u"[",          u"{",
        u"{\"a\":",    u"{a:1}",     u"{\"a\"}",      u"\"",         u"\"abc",
        u"\"\\x\"",    u"\"\\u12\"", u"\"\\u12g4\"",  u"\"\\",       u"[1,",
        u"{,}",        u"[[1 true]", u"[\"a\" true]", u"{\"a\":[1}", u"{\"a\":1 \"b\":2}",
        u"]",          u"}",         u"+1",
    };
    // Each text goes through all three forms of decode, and each output starts with known content.
    // A failure halfway, as in [1, after one good element, must not leave a partial result behind.
    for (const char16_t* text : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(text)));
        Any value(u"before");
        EXPECT_FALSE(JSON::decode(text, &value));
        EXPECT_EQ(value.cast<String>(), String(u"before"));
        Dictionary<Any> object;
        object[u"kept"] = 1;
        EXPECT_FALSE(JSON::decode(text, &object));
        EXPECT_EQ(object.count(), 1);
        Array<Any> array{Any(u"kept")};
        EXPECT_FALSE(JSON::decode(text, &array));
        ASSERT_EQ(array.count(), 1);
        EXPECT_EQ(array[0].cast<String>(), String(u"kept"));
    }
}

TEST(JsonTest, TheWantedFormMustMatch) {
    Dictionary<Any> object;
    object[u"kept"] = 1;
    Array<Any> array{Any(1)};
    // Valid JSON still fails when its outermost value is not of the type asked for, and the output
    // keeps its content. An Any accepts every form, even a bare true.
    EXPECT_FALSE(JSON::decode(u"true", &object));
    EXPECT_FALSE(JSON::decode(u"[1]", &object));
    EXPECT_FALSE(JSON::decode(u"{}", &array));
    EXPECT_EQ(object.count(), 1);
    EXPECT_EQ(array.count(), 1);
    // Success replaces the old content instead of merging into it, so the entry "kept" is gone.
    ASSERT_TRUE(JSON::decode(u"{}", &object));
    EXPECT_TRUE(object.isEmpty());
    ASSERT_TRUE(JSON::decode(u"[]", &array));
    EXPECT_TRUE(array.isEmpty());
    Any value;
    ASSERT_TRUE(JSON::decode(u"true", &value));
    EXPECT_TRUE(value.cast<bool>());
    // A bare nullptr would fit more than one overload, so the casts choose which one is tested.
    EXPECT_FALSE(JSON::decode(u"{}", static_cast<Any*>(nullptr)));
    EXPECT_FALSE(JSON::decode(u"{}", static_cast<Dictionary<Any>*>(nullptr)));
    EXPECT_FALSE(JSON::decode(u"[]", static_cast<Array<Any>*>(nullptr)));
}

TEST(JsonTest, TrailingTextIsIgnoredAndDuplicatesReplace) {
    Dictionary<Any> object;
    ASSERT_TRUE(JSON::decode(u"  {\"k\":true}  trailing", &object));
    EXPECT_TRUE(object.value(u"k").cast<bool>());
    ASSERT_TRUE(JSON::decode(u"{\"a\":1,\"a\":2}", &object));
    // A count of 1 shows two things: the second "a" replaced the first, and "k" from the previous
    // decode did not survive.
    EXPECT_EQ(object.count(), 1);
    EXPECT_EQ(Any::toInt(object.value(u"a")), 2);
    // The replacement may be of another kind: the object under "a" gives way to an array.
    ASSERT_TRUE(JSON::decode(u"{\"a\":{\"x\":1},\"a\":[2]}", &object));
    EXPECT_EQ(object.value(u"a").kind(), Any::Kind::ARRAY);
    // The zero unit is white space too.
    EXPECT_FALSE(JSON::decode(String(u"\0[\0001\0]", 6), &object));
    // The call above fails only because an array is not a Dictionary; the same text decodes into
    // an Any. Its length of 6 is passed because the text begins with a zero unit. An octal escape
    // takes at most three digits, so \0001 is a zero unit followed by the digit 1.
    Any value;
    ASSERT_TRUE(JSON::decode(String(u"\0[\0001\0]", 6), &value));
    EXPECT_EQ(value.cast<Array<Any>>().count(), 1);
}

TEST(JsonTest, EveryTruncationOfAContainerFails) {
    const String document(u"{\"code\":0,\"msg\":\"o\\u006b\",\"data\":{\"list\":[1,-2.5e3,\"x\\\"y\",true,"
                          u"null,[],{}],\"n\":false}}");
    Dictionary<Any> full;
    ASSERT_TRUE(JSON::decode(document, &full));
    // The loop stops one short of the full length. The closing brace is the last unit, so each
    // prefix lacks it and must fail. A bare number would not do here, as a shortened number can
    // still be valid.
    for (int n = 0; n < document.length(); ++n) {
        Any value(u"before");
        EXPECT_FALSE(JSON::decode(String(document.data(), n), &value)) << n;
        EXPECT_EQ(value.kind(), Any::Kind::STRING);
    }
}

TEST(JsonTest, NestingIsBoundedAtTheLimit) {
    struct Case {
        int depth;
        bool ok;
    };
    // The limit itself is still allowed and one level more is refused. The depth of 100000 shows
    // that the parser gives up at the limit rather than recursing until the stack runs out.
    const Case cases[] = {{JsonParser::MAX_DEPTH - 1, true},
                          {JsonParser::MAX_DEPTH, true},
                          {JsonParser::MAX_DEPTH + 1, false},
                          {100000, false}};
    for (const Case& c : cases) {
        std::u16string arrays = std::u16string(c.depth, u'[') + std::u16string(c.depth, u']');
        Any value;
        EXPECT_EQ(JSON::decode(String(arrays.data(), static_cast<int>(arrays.size())), &value), c.ok)
            << c.depth;
        std::u16string objects;
        for (int i = 0; i < c.depth; ++i) {
            objects += u"{\"k\":";
        }
        // The innermost value is a number and adds no level, so depth 2 gives {"k":{"k":1}}, with
        // exactly two objects.
        objects += u"1" + std::u16string(c.depth, u'}');
        EXPECT_EQ(JSON::decode(String(objects.data(), static_cast<int>(objects.size())), &value), c.ok)
            << c.depth;
    }
}

TEST(JsonTest, EncodeWritesEachHeldType) {
    Dictionary<Any> object;
    object[u"a"] = 1;
    Dictionary<Any> emptyObject;
    struct Case {
        Any value;
        std::u16string text;
    };
    const Case cases[] = {
        {Any(), u"null"},
        {Any(true), u"true"},
        {Any(false), u"false"},
        {Any(static_cast<signed char>(-128)), u"-128"},
        {Any(static_cast<short>(-300)), u"-300"},
        {Any(-2147483647 - 1), u"-2147483648"},
        {Any(-9223372036854775807LL - 1), u"-9223372036854775808"},
        {Any(1.5), u"1.5"},
        {Any(0.1 + 0.2), u"0.3"},
        {Any(1.0), u"1"},
        {Any(1e20), u"1e+20"},
        {Any(123456789012345.0), u"123456789012345"},
        {Any(1234567890123456.0), u"1.23456789012346e+15"},
        {Any(0.0001), u"0.0001"},
        {Any(0.00001), u"1e-05"},
        {Any(std::numeric_limits<double>::infinity()), u"null"},
        {Any(std::numeric_limits<double>::quiet_NaN()), u"null"},
        {Any(u"\"\\\t\u0001"), u"\"\\\"\\\\\\t\\u0001\""},
        {Any(u"\r\n\f\b/\u001f\u4e2d\u007f"), u"\"\\r\\n\\f\\b/\\u001f\u4e2d\u007f\""},
        {Any(Binary("any bytes")), u"\"<BINARY>\""},
        {Any(Binary()), u"\"<BINARY>\""},
        {Any(Array<Any>()), u"[]"},
        {Any(emptyObject), u"{}"},
        {Any(Array<Any>{Any(1), Any(), Any(u"s"), Any(object)}), u"[1,null,\"s\",{\"a\":1}]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUnits(encoded(c.value)), c.text);
    }
    // A unit 0 inside the text is a unit like any other.
    EXPECT_EQ(toUnits(encoded(Any(String(u"a\0b", 3)))), u"\"a\\u0000b\"");
}

TEST(JsonTest, KeysComeOutInTheStringOrder) {
    Dictionary<Any> object;
    object[u"a"] = 1;
    object[u"B"] = 2;
    object[u"\u0100"] = 3;
    object[u"k\"ey"] = 4;
    String out;
    ASSERT_TRUE(JSON::encode(object, &out));
    // The low byte of a unit is compared first: U+0100 has 0x00 there, before B with 0x42, a with
    // 0x61 and k with 0x6b. The order of insertion plays no part.
    EXPECT_EQ(toUnits(out), u"{\"\u0100\":3,\"B\":2,\"a\":1,\"k\\\"ey\":4}");
}

TEST(JsonTest, PrettyFormUsesCrLfAndTabs) {
    Dictionary<Any> object;
    object[u"a"] = 1;
    object[u"b"] = Array<Any>{Any(true), Any()};
    String out;
    ASSERT_TRUE(JSON::encode(object, &out, true));
    // Each level adds one tab, the closing bracket returns to the indent of its owner, and no
    // space follows the colon.
    EXPECT_EQ(toUnits(out), u"{\r\n\t\"a\":1,\r\n\t\"b\":[\r\n\t\ttrue,\r\n\t\tnull\r\n\t]\r\n}");
    ASSERT_TRUE(JSON::encode(object, &out, false));
    EXPECT_EQ(toUnits(out), u"{\"a\":1,\"b\":[true,null]}");
    struct Case {
        Any value;
        std::u16string pretty;
    };
    Dictionary<Any> withEmpty;
    withEmpty[u"e"] = Array<Any>();
    // Empty containers still get their line break in the pretty form. The nested one closes after
    // one tab, the depth of its key.
    const Case cases[] = {
        {Any(Dictionary<Any>()), u"{\r\n}"},
        {Any(Array<Any>()), u"[\r\n]"},
        {Any(withEmpty), u"{\r\n\t\"e\":[\r\n\t]\r\n}"},
        {Any(7), u"7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUnits(encoded(c.value, true)), c.pretty);
    }
}

TEST(JsonTest, EncodeClearsTheOutputAndRefusesNull) {
    String out(u"old");
    // The old text must be gone, as encode replaces the output and does not append to it.
    ASSERT_TRUE(JSON::encode(Array<Any>(), &out));
    EXPECT_EQ(toUnits(out), u"[]");
    EXPECT_FALSE(JSON::encode(Any(), nullptr));
    EXPECT_FALSE(JSON::encode(Array<Any>(), nullptr));
    EXPECT_FALSE(JSON::encode(Dictionary<Any>(), nullptr));
}

TEST(JsonTest, DecodedTextEncodesBackAndRoundTrips) {
    const char16_t* documents[] = {
        u"{\"code\":0,\"data\":[{\"id\":12,\"caption\":\"\u534e\u4e1c\",\"rate\":0.25}],\"msg\":\"ok\"}",
        u"[[],{},[[{\"\":\"\"}]]]",
        u"{\"s\":\"\\u0001\\\"\\\\\\r\\n\"}",
    };
    for (const char16_t* document : documents) {
        Any first;
        ASSERT_TRUE(JSON::decode(document, &first));
        // Both layouts must decode to the same value. The comparison is between compact encodings,
        // which makes the layout of the intermediate text irrelevant.
        for (bool pretty : {false, true}) {
            String text = encoded(first, pretty);
            Any second;
            ASSERT_TRUE(JSON::decode(text, &second));
            EXPECT_EQ(toUnits(encoded(second)), toUnits(encoded(first)));
        }
    }
    // A string that happens to contain JSON stays a string: its quotes are escaped and it is not
    // embedded as an object.
    EXPECT_EQ(toUnits(encoded(Any(u"{\"code\":0,\"msg\":\"ok\"}"))),
              u"\"{\\\"code\\\":0,\\\"msg\\\":\\\"ok\\\"}\"");
}

TEST(JsonTest, BuilderAndParserKeepTheirArmedState) {
    JsonBuilder builder;
    String out;
    EXPECT_FALSE(builder.write(Any(1), &out));
    EXPECT_TRUE(builder.begin(false));
    // A second begin is refused and must not change the form already chosen. The compact [2] below
    // confirms this, since pretty output would contain line breaks.
    EXPECT_FALSE(builder.begin(true));
    EXPECT_TRUE(builder.isStarted());
    EXPECT_TRUE(builder.write(Any(1), &out));
    // The builder stays started after a write, and the new text replaces the 1 written before it.
    EXPECT_TRUE(builder.write(Array<Any>{Any(2)}, &out));
    EXPECT_EQ(toUnits(out), u"[2]");
    EXPECT_FALSE(builder.write(Any(1), nullptr));
    builder.reset();
    EXPECT_FALSE(builder.isStarted());
    EXPECT_FALSE(builder.write(Any(1), &out));

    JsonParser parser;
    Any value;
    EXPECT_FALSE(parser.parse(&value));
    EXPECT_TRUE(parser.begin(u"[1] [2]"));
    // The refused begin leaves the first text in place, so the parses below still read [1] and
    // ignore the [2] behind it.
    EXPECT_FALSE(parser.begin(u"3"));
    EXPECT_FALSE(parser.parse(nullptr));
    ASSERT_TRUE(parser.parse(&value));
    // Each parse starts again at the beginning of the text.
    ASSERT_TRUE(parser.parse(&value));
    EXPECT_EQ(Any::toInt(value.cast<Array<Any>>()[0]), 1);
    parser.reset();
    EXPECT_FALSE(parser.isStarted());
    EXPECT_FALSE(parser.parse(&value));
}

} // namespace
} // namespace qk::core
