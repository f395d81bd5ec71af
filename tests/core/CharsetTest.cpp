/*
 * Tests UTF-8 detection and decoding from a charset given by name. Detection judges the complete
 * byte sequence, zero bytes included, while decoding stops at the first zero byte. Decoding
 * reports success through its return value and writes to a String supplied by the caller.
 */
#include "core/Charset.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "core/String.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::Binary;
using qk::core::Charset;
using qk::core::String;
using qk::test::toCoreBinary;
using qk::test::toUtf8;

// Bytes with a plausible lead and continuation pattern are still refused when they encode a value
// in too many bytes, a surrogate or a number above the Unicode range. Empty input counts as well
// formed.
TEST(CharsetTest, WellFormedUtf8) {
    struct Case {
        std::string bytes;
        bool utf8;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"plain ascii", true},
        {"北京市", true},
        {"\xEF\xBB\xBF"
         "bom",
         true},
        {"\xF0\x9F\x98\x80", true},
        {std::string("a\0b", 3), true},
        {"\xB1\xB1\xBE\xA9", false}, // GB18030 "北京"
        {"\xC0\x80", false},         // overlong
        {"\xE0\x80\x80", false},     // overlong
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xE5\x8C", false},         // cut short
        {"\x80", false},
        {"\xFF", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Charset::isUtf8(toCoreBinary(c.bytes)), c.utf8) << qk::test::toBytes(toCoreBinary(c.bytes));
    }
}

TEST(CharsetTest, DecodesANamedCharsetWhateverTheLocale) {
    String out;
    // A fatal assertion, because after a failed call the next comparison would look at stale text.
    ASSERT_TRUE(Charset::decode(toCoreBinary("\xB1\xB1\xBE\xA9\xCA\xD0 \xB5\xE7\xD0\xC5"), "GB18030", &out));
    EXPECT_EQ(toUtf8(out), "北京市 电信");
    // A four-byte GB18030 sequence beyond the basic plane: a surrogate pair.
    ASSERT_TRUE(Charset::decode(toCoreBinary("\x90\x30\x81\x30"), "GB18030", &out));
    // The result is U+10000, the first character that needs two UTF-16 units.
    EXPECT_EQ(toUtf8(out), "\xF0\x90\x80\x80");
    ASSERT_TRUE(Charset::decode(toCoreBinary("北京"), "UTF-8", &out));
    EXPECT_EQ(toUtf8(out), "北京");
    ASSERT_TRUE(Charset::decode(Binary(), "GB18030", &out));
    EXPECT_TRUE(out.isEmpty());
    ASSERT_TRUE(Charset::decode(toCoreBinary(std::string("ab\0cd", 5)), "GB18030", &out));
    EXPECT_EQ(toUtf8(out), "ab");
    // An unknown charset must fail without altering the target, so a caller can keep a default
    // there.
    out = String(u"untouched");
    EXPECT_FALSE(Charset::decode(toCoreBinary("abc"), "NO-SUCH-CHARSET", &out));
    EXPECT_EQ(toUtf8(out), "untouched");
    // A null target is reported as a failure even though the charset is usable.
    EXPECT_FALSE(Charset::decode(toCoreBinary("abc"), "GB18030", nullptr));
}

} // namespace
