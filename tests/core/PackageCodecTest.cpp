#include "core/PackageCodec.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "core/Dictionary.h"
#include "core/String.h"

namespace qk::core {
namespace {

// Every golden byte string below is written out by hand from the wire layout:
// DA DA 00 00, key bytes, 00, value length (little-endian int32), value.
Binary hex(std::initializer_list<int> bytes) {
    std::string raw;
    for (int b : bytes) {
        raw.push_back(static_cast<char>(b));
    }
    // The length is passed explicitly because the packages contain zero bytes, which would end a C
    // string.
    return Binary(raw.data(), static_cast<int>(raw.size()));
}

Binary cat(std::initializer_list<Binary> parts) {
    Binary out;
    for (const Binary& p : parts) {
        out.append(p);
    }
    return out;
}

Binary bin(const char* text) {
    return Binary(text);
}

std::string dump(const Binary& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < b.length(); ++i) {
        // Without the unsigned cast a signed char such as 0xDA would be negative, and c >> 4 would
        // index before the digit table. As 218 it gives digits[13] and digits[10], "DA".
        unsigned char c = static_cast<unsigned char>(b.data()[i]);
        s += digits[c >> 4];
        s += digits[c & 15];
        s += ' ';
    }
    return s;
}

Dictionary<Binary> dict(std::initializer_list<std::pair<const char16_t*, Binary>> entries) {
    Dictionary<Binary> d;
    for (const auto& e : entries) {
        d[String(e.first)] = e.second;
    }
    return d;
}

// A tunnel-style package with three entries, written by hand:
// "cid" = 31 32, "do" = "send", "z" = empty.
const Binary CID_ENTRY = hex({0xDA, 0xDA, 0x00, 0x00, 'c', 'i', 'd', 0x00, 0x02, 0x00, 0x00, 0x00, '1', '2'});
// The three entries take 14, 15 and 10 bytes: 4 of magic, the key, its terminator, 4 of length and
// the value. For this one that is 4 + 2 + 1 + 4 + 4 = 15.
const Binary DO_ENTRY =
    hex({0xDA, 0xDA, 0x00, 0x00, 'd', 'o', 0x00, 0x04, 0x00, 0x00, 0x00, 's', 'e', 'n', 'd'});
const Binary Z_ENTRY = hex({0xDA, 0xDA, 0x00, 0x00, 'z', 0x00, 0x00, 0x00, 0x00, 0x00});

TEST(PackageCodecTest, EncodesTheGoldenBytes) {
    struct Case {
        const char* name;
        Dictionary<Binary> input;
        Binary bytes;
    };
    // The cases about order insert their keys in reverse, so output that followed insertion order
    // would fail. An empty key still has its terminator, and an empty value still has its four
    // length bytes.
    const Case cases[] = {
        {"example", dict({{u"a", hex({0x01, 0x02})}}),
         hex({0xDA, 0xDA, 0x00, 0x00, 0x61, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x02})},
        {"empty dictionary", Dictionary<Binary>(), Binary()},
        {"empty value", dict({{u"a", Binary()}}),
         hex({0xDA, 0xDA, 0x00, 0x00, 0x61, 0x00, 0x00, 0x00, 0x00, 0x00})},
        {"empty key", dict({{u"", hex({0x07})}}),
         hex({0xDA, 0xDA, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07})},
        {"key order", dict({{u"b", hex({0x02})}, {u"a", hex({0x01})}}),
         hex({0xDA, 0xDA, 0x00, 0x00, 'a', 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
              0xDA, 0xDA, 0x00, 0x00, 'b', 0x00, 0x01, 0x00, 0x00, 0x00, 0x02})},
        {"upper before lower", dict({{u"a", Binary()}, {u"B", Binary()}}),
         hex({0xDA, 0xDA, 0x00, 0x00, 'B', 0x00, 0x00, 0x00, 0x00, 0x00,
              0xDA, 0xDA, 0x00, 0x00, 'a', 0x00, 0x00, 0x00, 0x00, 0x00})},
        {"utf-8 key", dict({{u"\u4E2D", hex({0xFF})}}),
         hex({0xDA, 0xDA, 0x00, 0x00, 0xE4, 0xB8, 0xAD, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF})},
        {"tunnel package", dict({{u"z", Binary()}, {u"do", bin("send")}, {u"cid", bin("12")}}),
         cat({CID_ENTRY, DO_ENTRY, Z_ENTRY})},
        // String order compares UTF-16 units: the surrogate D83D sorts before
        // FF5E although its UTF-8 bytes (F0 ...) sort after EF BD 9E.
        {"string order, not byte order", dict({{u"\uFF5E", hex({0x01})}, {u"\U0001F600", hex({0x02})}}),
         hex({0xDA, 0xDA, 0x00, 0x00, 0xF0, 0x9F, 0x98, 0x80, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02,
              0xDA, 0xDA, 0x00, 0x00, 0xEF, 0xBD, 0x9E, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01})},
        {"value with zero bytes", dict({{u"v", hex({0x00, 0x00, 0xDA})}}),
         hex({0xDA, 0xDA, 0x00, 0x00, 'v', 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0xDA})},
    };
    for (const auto& c : cases) {
        // Starting from old content shows that encode replaces the output instead of appending,
        // also for the empty dictionary, which must leave no bytes.
        Binary out = bin("stale");
        PackageCodec::encode(c.input, &out);
        EXPECT_EQ(dump(out), dump(c.bytes)) << c.name;
    }
}

TEST(PackageCodecTest, LengthFieldIsLittleEndian) {
    Dictionary<Binary> d;
    // 261 is 0x0105, so the field must read 05 01 00 00. Its two low bytes differ, so a swapped
    // byte order would show.
    d[String(u"k")] = Binary(0x0102 + 3, 'x'); // 0x0105 bytes
    Binary out;
    PackageCodec::encode(d, &out);
    ASSERT_EQ(out.length(), 4 + 1 + 1 + 4 + 0x0105);
    EXPECT_EQ(dump(Binary(out, 0, 10)),
              dump(hex({0xDA, 0xDA, 0x00, 0x00, 'k', 0x00, 0x05, 0x01, 0x00, 0x00})));
}

TEST(PackageCodecTest, EncodesTextValuesInUtf8) {
    Dictionary<String> d;
    // The length field counts encoded bytes, not UTF-16 units: this text has two units but takes 3
    // + 1 = 4 bytes.
    d[String(u"msg")] = String(u"\u4E2Da");
    Binary out;
    PackageCodec::encode(d, &out);
    EXPECT_EQ(dump(out), dump(hex({0xDA, 0xDA, 0x00, 0x00, 'm', 's', 'g', 0x00, 0x04, 0x00, 0x00, 0x00, 0xE4,
                                   0xB8, 0xAD, 'a'})));
    PackageCodec::encode(d, nullptr); // nothing happens
}

TEST(PackageCodecTest, DecodesHandWrittenPackages) {
    struct Case {
        const char* name;
        Binary bytes;
        std::vector<std::pair<const char16_t*, Binary>> expected;
    };
    // Only the second magic byte is off; the remainder is a valid entry with key x and no value,
    // so nothing but the magic check can reject it.
    const Binary badMagic = hex({0xDA, 0xDB, 0x00, 0x00, 'x', 0x00, 0x00, 0x00, 0x00, 0x00});
    // Decoding does not search for the next magic: Z_ENTRY after a bad entry stays unread. The
    // length cases are signed int32 values: FF FF FF FF is -1, and FF FF FF 7F is 2147483647 with
    // a single byte behind it, a size that would overflow int if it were added to the current
    // offset.
    const Case cases[] = {
        {"three entries",
         cat({CID_ENTRY, DO_ENTRY, Z_ENTRY}),
         {{u"cid", bin("12")}, {u"do", bin("send")}, {u"z", Binary()}}},
        {"empty input", Binary(), {}},
        {"second magic wrong", cat({CID_ENTRY, badMagic, Z_ENTRY}), {{u"cid", bin("12")}}},
        {"first magic wrong", cat({badMagic, CID_ENTRY}), {}},
        {"trailing garbage", cat({CID_ENTRY, bin("garbage")}), {{u"cid", bin("12")}}},
        {"trailing short bytes", cat({CID_ENTRY, hex({0xDA, 0xDA})}), {{u"cid", bin("12")}}},
        {"same key twice",
         cat({CID_ENTRY, hex({0xDA, 0xDA, 0x00, 0x00, 'c', 'i', 'd', 0x00, 0x01, 0x00, 0x00, 0x00, '9'})}),
         {{u"cid", bin("9")}}},
        {"length -1",
         cat({CID_ENTRY, hex({0xDA, 0xDA, 0x00, 0x00, 'n', 0x00, 0xFF, 0xFF, 0xFF, 0xFF}), Z_ENTRY}),
         {{u"cid", bin("12")}}},
        {"hostile length 0x7FFFFFFF",
         cat({CID_ENTRY, hex({0xDA, 0xDA, 0x00, 0x00, 'n', 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 1})}),
         {{u"cid", bin("12")}}},
        {"length 0x80000000", cat({hex({0xDA, 0xDA, 0x00, 0x00, 'n', 0x00, 0x00, 0x00, 0x00, 0x80})}), {}},
        {"no key terminator", hex({0xDA, 0xDA, 0x00, 0x00, 'a', 'b', 'c'}), {}},
        {"empty key", hex({0xDA, 0xDA, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 'v'}), {{u"", bin("v")}}},
        {"bom in key dropped",
         hex({0xDA, 0xDA, 0x00, 0x00, 0xEF, 0xBB, 0xBF, 'k', 0x00, 0x00, 0x00, 0x00, 0x00}),
         {{u"k", Binary()}}},
        {"utf-8 key",
         hex({0xDA, 0xDA, 0x00, 0x00, 0xE4, 0xB8, 0xAD, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}),
         {{u"\u4E2D", hex({0x00})}}},
    };
    for (const auto& c : cases) {
        Dictionary<Binary> out;
        // The leftover key must vanish even when the input is empty or bad from its first byte.
        out[String(u"stale")] = bin("x");
        PackageCodec::decode(c.bytes, &out);
        // The count together with the lookups below proves the exact content, since an extra key
        // would raise the count.
        EXPECT_EQ(out.count(), static_cast<int>(c.expected.size())) << c.name;
        for (const auto& e : c.expected) {
            ASSERT_TRUE(out.contains(String(e.first))) << c.name;
            EXPECT_EQ(dump(out.value(String(e.first))), dump(e.second)) << c.name;
        }
    }
    PackageCodec::decode(CID_ENTRY, static_cast<Dictionary<Binary>*>(nullptr));
}

TEST(PackageCodecTest, TruncationAtEveryOffsetKeepsWholeEntries) {
    const Binary full = cat({CID_ENTRY, DO_ENTRY, Z_ENTRY});
    // The entries end at 14, 29 and 39, so a cut at 28 keeps one entry and a cut at 29 keeps two.
    const int ends[] = {CID_ENTRY.length(), CID_ENTRY.length() + DO_ENTRY.length(), full.length()};
    for (int cut = 0; cut <= full.length(); ++cut) {
        Dictionary<Binary> out;
        PackageCodec::decode(Binary(full, 0, cut), &out);
        int whole = 0;
        for (int end : ends) {
            // An entry counts once the cut reaches its end. At 38 the last entry still lacks one
            // length byte, so the result stays at two.
            whole += cut >= end ? 1 : 0;
        }
        EXPECT_EQ(out.count(), whole) << "cut at " << cut;
        EXPECT_EQ(out.contains(String(u"cid")), whole >= 1) << cut;
        EXPECT_EQ(out.contains(String(u"do")), whole >= 2) << cut;
        EXPECT_EQ(out.contains(String(u"z")), whole >= 3) << cut;
    }
}

TEST(PackageCodecTest, DecodesTextValues) {
    Dictionary<String> out;
    PackageCodec::decode(
        cat({DO_ENTRY, hex({0xDA, 0xDA, 0x00, 0x00, 'm', 0x00, 0x03, 0x00, 0x00, 0x00, 0xE4, 0xB8, 0xAD})}),
        &out);
    EXPECT_EQ(out.count(), 2);
    EXPECT_TRUE(out.value(String(u"do")) == String(u"send"));
    EXPECT_TRUE(out.value(String(u"m")) == String(u"\u4E2D"));

    // A text value drops a leading byte-order mark, as a key does.
    PackageCodec::decode(
        hex({0xDA, 0xDA, 0x00, 0x00, 'b', 0x00, 0x04, 0x00, 0x00, 0x00, 0xEF, 0xBB, 0xBF, 'x'}), &out);
    // Only b remains, so the second decode also cleared the two entries of the first.
    EXPECT_EQ(out.count(), 1);
    EXPECT_TRUE(out.value(String(u"b")) == String(u"x"));
}

TEST(PackageCodecTest, RoundTripOfLargeValues) {
    Dictionary<Binary> d;
    std::string big;
    for (int i = 0; i < 8192; ++i) {
        // 7 is odd, so the low byte runs through all 256 values before repeating; the value
        // therefore contains zeros and the magic byte DA, which must not be taken for structure.
        big.push_back(static_cast<char>(i * 7));
    }
    d[String(u"buffer")] = Binary(big.data(), static_cast<int>(big.size()));
    d[String(u"cid")] = bin("123456");
    d[String(u"do")] = bin("channel_send");
    Binary wire;
    PackageCodec::encode(d, &wire);
    EXPECT_EQ(wire.length(), (4 + 6 + 1 + 4 + 8192) + (4 + 3 + 1 + 4 + 6) + (4 + 2 + 1 + 4 + 12));
    Dictionary<Binary> back;
    PackageCodec::decode(wire, &back);
    EXPECT_TRUE(back == d);
}

TEST(PackageCodecTest, LargeValuesReadBackAtEveryPlaceInTheFrame) {
    // Keys of 1 to 70 bytes move the value through every offset of a cache
    // line in the frame, and the value's block lands at varying distances from
    // the frame's; sizes around the long-copy boundary and with ragged tails.
    for (int size : {2047, 2048, 2049, 4097, 8192, 8255}) {
        std::string bytes;
        for (int i = 0; i < size; ++i) {
            bytes.push_back(static_cast<char>(i * 131 + size));
        }
        const Binary value(bytes.data(), size);
        // The value starts at 4 + keyLength + 1 + 4, thus at offsets 10 to 79. That is 70 in a
        // row, more than the 64 bytes of a common cache line.
        for (int keyLength = 1; keyLength <= 70; ++keyLength) {
            Dictionary<Binary> d;
            d[String(std::u16string(static_cast<size_t>(keyLength), u'k'))] = value;
            // z sorts after the k keys, so this entry follows the large value on the wire; a wrong
            // length or a copy that runs over would damage it.
            d[String(u"z")] = bin("tail");
            Binary wire;
            PackageCodec::encode(d, &wire);
            Dictionary<Binary> back;
            PackageCodec::decode(wire, &back);
            ASSERT_TRUE(back == d) << "size " << size << ", key of " << keyLength;
        }
    }
}

TEST(PackageCodecTest, EntriesReadInPlaceAreTheOnesDecodingKeeps) {
    // The decoding cases' inputs, walked entry by entry where they lie: the
    // walk stops where decoding stops, and every entry it sees is one that
    // decoding keeps (or that a later equal key replaces).
    const Binary badMagic = hex({0xDA, 0xDB, 0x00, 0x00, 'x', 0x00, 0x00, 0x00, 0x00, 0x00});
    const Binary inputs[] = {
        cat({CID_ENTRY, DO_ENTRY, Z_ENTRY}),
        Binary(),
        cat({CID_ENTRY, badMagic, Z_ENTRY}),
        cat({CID_ENTRY, bin("garbage")}),
        cat({CID_ENTRY, hex({0xDA, 0xDA, 0x00, 0x00, 'n', 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 1}), Z_ENTRY}),
        hex({0xDA, 0xDA, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 'v'}),
    };
    for (const Binary& input : inputs) {
        Dictionary<Binary> decoded;
        PackageCodec::decode(input, &decoded);
        Dictionary<Binary> walked;
        int offset = 0;
        PackageCodec::EntryView entry{};
        while (PackageCodec::nextEntry(input.data(), input.length(), &offset, &entry)) {
            walked[Binary(entry.key, entry.keyLength).toString()] = Binary(entry.value, entry.valueLength);
        }
        EXPECT_TRUE(walked == decoded) << dump(input);
        // Where it stopped, nothing more is read and nothing changes.
        int stuck = offset;
        EXPECT_FALSE(PackageCodec::nextEntry(input.data(), input.length(), &offset, &entry));
        EXPECT_EQ(offset, stuck);
    }
}

TEST(PackageCodecTest, AnEntryHeadBesideItsValueIsTheEncodedEntry) {
    for (const char* key : {"", "do", "buffer", "a-longer-key"}) {
        for (int size : {0, 1, 8192}) {
            const Binary value(std::string(static_cast<size_t>(size), 'v').data(), size);
            Dictionary<Binary> d;
            d[Binary(key).toString()] = value;
            Binary encoded;
            PackageCodec::encode(d, &encoded);
            const int keyLength = static_cast<int>(std::strlen(key));
            Binary written;
            written.setLength(PackageCodec::ENTRY_OVERHEAD + keyLength);
            PackageCodec::writeEntryHead(written.data(), key, keyLength, size);
            written.append(value);
            EXPECT_EQ(dump(written), dump(encoded)) << key << " " << size;
        }
    }
}

} // namespace
} // namespace qk::core
