/*
 * Checks the conversion between bytes and hexadecimal text, and the digit lookup beneath it.
 * Encoding gives upper case; decoding takes either case and is lenient, so bad input yields zeros
 * or an empty result, not an error.
 */
#include "core/Hex.h"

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

TEST(HexTest, EncodesUpperCaseHighNibbleFirst) {
    // The explicit length keeps the leading zero byte, at which a plain C string would end.
    EXPECT_EQ(u"00FF1A", toUnits(Hex::encode(toCoreBinary(std::string("\x00\xFF\x1A", 3)))));
    EXPECT_EQ(u"", toUnits(Hex::encode(Binary())));
    EXPECT_EQ(u"0123456789ABCDEF", toUnits(Hex::encode(toCoreBinary("\x01\x23\x45\x67\x89\xAB\xCD\xEF"))));
}

TEST(HexTest, DecodesEitherCaseAndCountsOthersAsZero) {
    const std::pair<std::u16string, std::string> cases[] = {
        {u"00ff1a", std::string("\x00\xFF\x1A", 3)},
        {u"00FF1A", std::string("\x00\xFF\x1A", 3)},
        {u"aBcD", "\xAB\xCD"},
        {u"ABC", ""}, // odd
        {u"G1", "\x01"},
        {u"1G", "\x10"},
        {u"  ", std::string("\0", 1)},
        {u"", ""},
        {u"\u00E9", std::string("\0", 1)}, // two UTF-8 bytes, neither a digit
        {u"\u4E2D", ""},                   // three UTF-8 bytes: odd
    };
    // A non-digit counts as nibble 0, so G1 gives 0 * 16 + 1 = 1 and 1G gives 1 * 16 + 0 = 16.
    for (const auto& [encoded, raw] : cases) {
        EXPECT_EQ(raw, toBytes(Hex::decode(String(encoded.c_str()))));
    }
}

TEST(HexTest, RoundTripsEveryByte) {
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<char>(i));
    }
    String encoded = Hex::encode(toCoreBinary(all));
    EXPECT_EQ(512, encoded.length());
    EXPECT_EQ(all, toBytes(Hex::decode(encoded)));
}

TEST(HexTest, DigitValueOfEveryUnitUpToTheFirstNonAscii) {
    // Going past 0xFF catches a lookup that drops the high byte: 0x130 would then pass for '0',
    // which is 0x30.
    for (int unit = 0; unit < 0x180; ++unit) {
        int expected = -1;
        if (unit >= '0' && unit <= '9') {
            expected = unit - '0';
        } else if (unit >= 'a' && unit <= 'f') {
            expected = unit - 'a' + 10;
        } else if (unit >= 'A' && unit <= 'F') {
            expected = unit - 'A' + 10;
        }
        EXPECT_EQ(expected, Hex::digitValue(static_cast<char16_t>(unit))) << unit;
    }
    // Full-width digits and letters are not hexadecimal digits.
    EXPECT_EQ(-1, Hex::digitValue(u'\uFF10'));
    EXPECT_EQ(-1, Hex::digitValue(u'\uFF21'));
    // Fails the build if digitValue stops being usable in constant expressions.
    static_assert(Hex::digitValue(u'f') == 15);
}

} // namespace
} // namespace qk::core
