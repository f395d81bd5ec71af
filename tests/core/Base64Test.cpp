/*
 * Checks the Base64 encoder and decoder against each other and against fixed texts. Raw bytes are
 * held in std::string and encoded text in UTF-16, so embedded zero bytes survive the comparison.
 * One table runs in both directions, a second feeds malformed text to the decoder alone, and a
 * final loop covers growing binary input.
 */
#include "core/Base64.h"

#include <string>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "core/String.h"
#include "tests/support/TestText.h"

namespace qk::core {
namespace {

using qk::test::toBytes;
using qk::test::toCoreBinary;
using qk::test::toUnits;

TEST(Base64Test, EncodesGroupsOfThreeWithPadding) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"", u""},
        {"a", u"YQ=="},
        {"ab", u"YWI="},
        {"abc", u"YWJj"},
        {"abcd", u"YWJjZA=="},
        {std::string("\0\0\0", 3), u"AAAA"},
        {"\xFF\xFF\xFF", u"////"},
        {"\xFB\xEF\xBE", u"++++"},
        {"Many hands make light work.", u"TWFueSBoYW5kcyBtYWtlIGxpZ2h0IHdvcmsu"},
    };
    for (const auto& [raw, encoded] : cases) {
        EXPECT_EQ(encoded, toUnits(Base64::encode(toCoreBinary(raw)))) << raw;
        EXPECT_EQ(raw, toBytes(Base64::decode(String(encoded.c_str())))) << raw;
    }
}

// Bad input gives an empty result or zero bits, not an exception. "Y!Jj" reads as the six-bit
// values 24, 0, 9, 35, which pack into the bytes 0x60, 0x02, 0x63.
TEST(Base64Test, DecodingIsLenient) {
    const std::pair<std::u16string, std::string> cases[] = {
        {u"YWI=", "ab"},
        {u"YWI", ""},                       // not a multiple of four
        {u"YQ===", ""},                     // five characters
        {u"====", ""},                      // nothing left after the padding
        {u"Y!Jj", "\x60\x02\x63"},          // outside the alphabet counts as 0
        {u"YQ=A", std::string("a\0\0", 3)}, // an inner "=" counts as 0
        {u"YWJjZA==", "abcd"},
        {u"YWJjZA=", ""},
        {u"", ""},
        {u"\u4E2DAAA", ""},                      // six UTF-8 bytes: not a multiple of four
        {u"\u00E9AA", std::string("\0\0\0", 3)}, // four bytes, two of them outside
    };
    for (const auto& [encoded, raw] : cases) {
        EXPECT_EQ(raw, toBytes(Base64::decode(String(encoded.c_str()))))
            << toUnits(String(encoded.c_str())).size();
    }
}

TEST(Base64Test, RoundTripsEveryLengthAndByte) {
    std::string raw;
    for (int i = 0; i < 300; ++i) {
        // 7 and 256 share no factor, so 300 steps pass through every byte value.
        raw.push_back(static_cast<char>(i * 7));
        Binary source = toCoreBinary(raw);
        String encoded = Base64::encode(source);
        // Adding 2 before the integer division rounds up to whole groups: 1 byte gives 4
        // characters, 4 bytes give 8.
        EXPECT_EQ(static_cast<int>((raw.size() + 2) / 3 * 4), encoded.length());
        EXPECT_EQ(raw, toBytes(Base64::decode(encoded))) << i;
    }
}

} // namespace
} // namespace qk::core
