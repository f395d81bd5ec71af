/*
 * Checks the conversion between UTF-16 and either UTF-8 or the legacy charset behind the ANSI and
 * OEM code pages. The decode and encode helpers call the converters with a buffer of known size,
 * check the terminator and return the text without it, and the tests compare that with tables of
 * cases. The legacy charset is process-wide state: a test sets it before converting, and the
 * fixture resets it afterwards.
 */
#include "core/platform/CodePage.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qk::core::platform {
namespace {

// Results of the converters as plain containers; -1 marks a reported failure.
struct Decoded {
    int count;
    std::u16string units;
};

Decoded decode(CodePage codePage, const std::string& bytes, int capacity = -1) {
    // One unit for each byte is enough: a four-byte UTF-8 character gives two units, and an
    // ill-formed byte gives at most one U+FFFD. The extra unit is for the terminator.
    if (capacity < 0) {
        capacity = static_cast<int>(bytes.size()) + 1;
    }
    // The filler is not zero, so a terminator that was not written is noticed below. The spare
    // element keeps the buffer non-empty even for a capacity of 0.
    std::vector<char16_t> out(static_cast<std::size_t>(capacity) + 1, u'#');
    int count =
        multiByteToWideChar(codePage, bytes.data(), static_cast<int>(bytes.size()), out.data(), capacity);
    // The converters report failure as 0. Success is at least 1, since the count includes the
    // terminator, so empty input is told apart from an error.
    if (count == 0) {
        return {-1, u""};
    }
    EXPECT_EQ(u'\0', out[static_cast<std::size_t>(count) - 1]) << "terminator";
    return {count, std::u16string(out.data(), static_cast<std::size_t>(count) - 1)};
}

struct Encoded {
    int count;
    std::string bytes;
};

Encoded encode(CodePage codePage, const std::u16string& units, int capacity = -1) {
    // Four bytes for each unit cover the widest case used here, GB18030, where a single unit can
    // take four bytes; UTF-8 needs at most three.
    if (capacity < 0) {
        capacity = static_cast<int>(units.size()) * 4 + 1;
    }
    std::string out(static_cast<std::size_t>(capacity) + 1, '#');
    int count =
        wideCharToMultiByte(codePage, units.data(), static_cast<int>(units.size()), out.data(), capacity);
    if (count == 0) {
        return {-1, ""};
    }
    EXPECT_EQ('\0', out[static_cast<std::size_t>(count) - 1]) << "terminator";
    return {count, out.substr(0, static_cast<std::size_t>(count) - 1)};
}

// The locale charset is process-wide: each test puts it back.
class CodePageTest : public ::testing::Test {
protected:
    // A null charset drops the override. GoogleTest calls this after a failed ASSERT too, so the
    // setting does not leak into the next test.
    void TearDown() override { setLegacyCharset(nullptr); }
};

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u16string units;
};

// A sequence that starts well and is then cut gives one U+FFFD for all its bytes, as F0 9F 98
// does. Where the second byte is already impossible, each byte gets its own: ED A0 80 would be a
// surrogate and gives three.
TEST_F(CodePageTest, Utf8DecodingReplacesEachIllFormedPart) {
    // Literals are split where a following letter such as A would be read as part of the
    // hexadecimal escape, and strings holding a zero pass their length so that it does not end
    // them early.
    const DecodeCase cases[] = {
        {"ascii", "Az", u"Az"},
        {"two bytes", "\xC3\xA9", u"\u00E9"},
        {"three bytes", "\xE4\xB8\xAD", u"\u4E2D"},
        {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"largest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"mark kept",
         "\xEF\xBB\xBF"
         "A",
         u"\uFEFFA"},
        {"stops at zero", std::string("a\0b", 3), u"a"},
        {"empty", "", u""},
        {"lone continuation",
         "\x80"
         "A",
         u"\uFFFDA"},
        {"overlong two", "\xC0\x80", u"\uFFFD\uFFFD"},
        {"overlong three", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"past the last", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"bad lead",
         "\xF5\xFF"
         "A",
         u"\uFFFD\uFFFDA"},
        {"cut at end", "A\xE4\xB8", u"A\uFFFD"},
        {"cut by ascii",
         "\xE4\xB8"
         "A",
         u"\uFFFDA"},
        {"cut four",
         "\xF0\x9F\x98"
         "\xE4\xB8\xAD",
         u"\uFFFD\u4E2D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(CodePage::UTF8, c.bytes);
        EXPECT_EQ(c.units, d.units);
        EXPECT_EQ(static_cast<int>(c.units.size()) + 1, d.count);
    }
}

struct EncodeCase {
    const char* name;
    std::u16string units;
    std::string bytes;
};

TEST_F(CodePageTest, Utf8EncodingWritesNoMarkAndReplacesLoneSurrogates) {
    const EncodeCase cases[] = {
        {"ascii", u"Az", "Az"},
        {"two bytes", u"\u00E9\u07FF", "\xC3\xA9\xDF\xBF"},
        {"three bytes", u"\u4E2D", "\xE4\xB8\xAD"},
        {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"lone high", u"a\xD800", "a\xEF\xBF\xBD"},
        {"high then ascii",
         u"\xD83D"
         "A",
         "\xEF\xBF\xBD"
         "A"},
        {"lone low", u"\xDC00", "\xEF\xBF\xBD"},
        {"low then high", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"stops at zero", std::u16string(u"a\0b", 3), "a"},
        {"empty", u"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Encoded e = encode(CodePage::UTF8, c.units);
        EXPECT_EQ(c.bytes, e.bytes);
        EXPECT_EQ(static_cast<int>(c.bytes.size()) + 1, e.count);
    }
}

TEST_F(CodePageTest, Utf8RoundTripsEveryCharacter) {
    std::u16string all;
    // Starts at 1 because conversion stops at a zero. Every value below 0x10000 is tried except
    // the surrogates, and above that every 97th, which keeps the test short.
    for (char32_t c = 1; c <= 0x10FFFF; c += (c < 0x10000 ? 1 : 97)) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        if (c < 0x10000) {
            all.push_back(static_cast<char16_t>(c));
        } else {
            // Splits the character into a surrogate pair: for U+1F600 the rest is 0xF600, whose
            // upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            all.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            all.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    // Three bytes for each unit are enough in UTF-8, since a pair takes four bytes for its two
    // units.
    Encoded e = encode(CodePage::UTF8, all, static_cast<int>(all.size()) * 3 + 1);
    ASSERT_GT(e.count, 0);
    EXPECT_EQ(all, decode(CodePage::UTF8, e.bytes).units);
}

TEST_F(CodePageTest, CutAtEveryOffsetKeepsTheWholeCharactersAndMarksTheRest) {
    // Characters of one to four bytes; a cut inside one leaves one U+FFFD.
    struct Piece {
        std::string bytes;
        std::u16string units;
    };
    const Piece utf8[] = {{"a", u"a"},
                          {"\xE4\xB8\xAD", u"\u4E2D"},
                          {"\xF0\x9F\x98\x80", u"\U0001F600"},
                          {"\xC3\xA9", u"\u00E9"}};
    const Piece gbk[] = {{"a", u"a"}, {"\xD6\xD0", u"\u4E2D"}, {"\xB9\xFA", u"\u56FD"}, {"z", u"z"}};
    auto check = [](CodePage page, const auto& pieces) {
        std::string all;
        for (const auto& piece : pieces) {
            all += piece.bytes;
        }
        for (std::size_t cut = 0; cut <= all.size(); ++cut) {
            std::u16string expected;
            std::size_t at = 0;
            for (const auto& piece : pieces) {
                // A piece that ends at or before the cut is whole, one that only starts before it
                // leaves a single mark, and later ones leave nothing. With the UTF-8 pieces and a
                // cut of 6, the first two are whole and the third, at bytes 4 to 7, is split.
                if (at + piece.bytes.size() <= cut) {
                    expected += piece.units;
                } else if (at < cut) {
                    expected += u'\uFFFD';
                }
                at += piece.bytes.size();
            }
            EXPECT_EQ(expected, decode(page, all.substr(0, cut)).units) << cut;
        }
    };
    check(CodePage::UTF8, utf8);
    setLegacyCharset("GBK");
    check(CodePage::ANSI, gbk);
}

TEST_F(CodePageTest, TooSmallOutputFails) {
    // Room for exactly the result and its terminator succeeds; one less fails.
    EXPECT_EQ(4, decode(CodePage::UTF8, "abc", 4).count);
    EXPECT_EQ(-1, decode(CodePage::UTF8, "abc", 3).count);
    // The four bytes become a surrogate pair, so the room needed is two units and the terminator.
    EXPECT_EQ(3, decode(CodePage::UTF8, "\xF0\x9F\x98\x80", 3).count);
    EXPECT_EQ(-1, decode(CodePage::UTF8, "\xF0\x9F\x98\x80", 2).count);
    EXPECT_EQ(4, encode(CodePage::UTF8, u"\u4E2D", 4).count);
    EXPECT_EQ(-1, encode(CodePage::UTF8, u"\u4E2D", 3).count);
    EXPECT_EQ(-1, encode(CodePage::UTF8, u"a", 0).count);
    setLegacyCharset("GBK");
    EXPECT_EQ(3, encode(CodePage::OEM, u"\u4E2D", 3).count);
    EXPECT_EQ(-1, encode(CodePage::OEM, u"\u4E2D", 2).count);
    EXPECT_EQ(2, decode(CodePage::ANSI, "\xD6\xD0", 2).count);
    // Three bytes hold two characters here, which need three units with the terminator. The result
    // is a failure, not a shortened text.
    EXPECT_EQ(-1, decode(CodePage::ANSI,
                         "\xD6\xD0"
                         "a",
                         2)
                      .count);
}

TEST_F(CodePageTest, LegacyCharsetConvertsThroughIconv) {
    setLegacyCharset("GBK");
    EXPECT_EQ("GBK", legacyCharset());
    // Both legacy code pages go through the one charset set above, so they have to give the same
    // bytes.
    for (CodePage page : {CodePage::ANSI, CodePage::OEM}) {
        EXPECT_EQ("\xD6\xD0", encode(page, u"\u4E2D").bytes);
        EXPECT_EQ("a\xD6\xD0z", encode(page, u"a\u4E2Dz").bytes);
        EXPECT_EQ(u"\u4E2D", decode(page, "\xD6\xD0").units);
        EXPECT_EQ(u"a", decode(page, std::string("a\0\xD6\xD0", 4)).units);
        EXPECT_EQ("a", encode(page, std::u16string(u"a\0\u4E2D", 3)).bytes);
    }
}

// Encoding puts a question mark where the charset has no character, and one only for a whole
// surrogate pair. Decoding marks bad bytes with U+FFFD, as UTF-8 does.
TEST_F(CodePageTest, LegacyCharsetReplacesWhatItCannotConvert) {
    setLegacyCharset("GBK");
    const EncodeCase encodeCases[] = {
        {"missing letter", u"a\u0E01b", "a?b"},
        {"missing pair", u"\U0001F600\u4E2D", "?\xD6\xD0"},
        {"lone high",
         u"\xD800"
         "a",
         "?a"},
        {"lone low at end", u"a\xDC00", "a?"},
    };
    for (const auto& c : encodeCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bytes, encode(CodePage::OEM, c.units).bytes);
    }
    const DecodeCase decodeCases[] = {
        {"invalid byte",
         "a\xFF"
         "b",
         u"a\uFFFDb"},
        {"cut at end", "a\xD6", u"a\uFFFD"},
    };
    for (const auto& c : decodeCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.units, decode(CodePage::ANSI, c.bytes).units);
    }
}

TEST_F(CodePageTest, OtherCharsetsOfTheC_Library) {
    setLegacyCharset("CP437");
    EXPECT_EQ("\x82", encode(CodePage::OEM, u"\u00E9").bytes);
    EXPECT_EQ(u"\u00E9", decode(CodePage::ANSI, "\x82").units);
    // GB18030 reaches characters beyond U+FFFF with four bytes, so a surrogate pair has to survive
    // in both directions.
    setLegacyCharset("GB18030");
    EXPECT_EQ("\x94\x39\xFC\x36", encode(CodePage::OEM, u"\U0001F600").bytes);
    EXPECT_EQ(u"\U0001F600", decode(CodePage::ANSI, "\x94\x39\xFC\x36").units);
}

TEST_F(CodePageTest, Utf8AndAsciiLocalesUseTheOwnCodec) {
    for (const char* charset : {"UTF-8", "utf8", "ANSI_X3.4-1968"}) {
        SCOPED_TRACE(charset);
        setLegacyCharset(charset);
        // The lone surrogate tells the two paths apart: it becomes U+FFFD here, where the GBK
        // conversion writes a question mark.
        EXPECT_EQ("\xE4\xB8\xAD\xEF\xBF\xBD", encode(CodePage::OEM, u"\u4E2D\xD800").bytes);
        EXPECT_EQ(u"\u4E2D\uFFFD", decode(CodePage::ANSI, "\xE4\xB8\xAD\xFF").units);
    }
}

TEST_F(CodePageTest, UnusableCharsetFails) {
    // Setting an unknown name reports nothing by itself; the failure shows in each later
    // conversion, even of plain ASCII.
    setLegacyCharset("NO-SUCH-CHARSET");
    EXPECT_EQ(-1, encode(CodePage::OEM, u"a").count);
    EXPECT_EQ(-1, decode(CodePage::ANSI, "a").count);
    // UTF-8 never depends on the legacy charset.
    EXPECT_EQ("a", encode(CodePage::UTF8, u"a").bytes);
}

TEST_F(CodePageTest, LocaleCharsetComesBackWithoutAnOverride) {
    setLegacyCharset("GBK");
    setLegacyCharset(nullptr);
    EXPECT_FALSE(legacyCharset().empty());
    // Holds as long as the locale the tests run in does not itself use GBK.
    EXPECT_NE("GBK", legacyCharset());
}

} // namespace
} // namespace qk::core::platform
