/*
 * Checks a codec that writes packets into a StreamBuffer as frames and takes them out again. A
 * frame is a four-byte little-endian length, which counts itself, followed by the payload. Reading
 * tests put hand-built bytes into the buffer and call readPacket; writing tests call writePacket
 * and look at the buffer's bytes or length. Several tests check the length after a refusal, since
 * a refused call must leave the stream as it was.
 */
#include "net/channel/SizeHeaderCapsulator.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "core/io/StreamBuffer.h"
#include "tests/support/TestText.h"

namespace {

using qk::test::toCoreBinary;

using qk::core::Binary;
using qk::core::StreamBuffer;
using qk::net::SizeHeaderCapsulator;
using qk::test::toBytes;

// Frames built by hand, independent of the capsulator.
std::string frame(const std::string& payload) {
    // The length includes its own four bytes: "hello, frames" has 13, so the header holds 17, the
    // bytes 11 00 00 00 in hex.
    uint32_t n = static_cast<uint32_t>(payload.size() + 4);
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((n >> (8 * i)) & 0xFF);
    }
    return out + payload;
}

// Takes the raw header value, so it can announce lengths no real frame has. Going through unsigned
// keeps the shifts well defined for negatives: -1 gives four FF bytes.
std::string header(int32_t value) {
    uint32_t n = static_cast<uint32_t>(value);
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((n >> (8 * i)) & 0xFF);
    }
    return out;
}

TEST(SizeHeaderCapsulatorTest, ReadsTheExampleFrame) {
    StreamBuffer sb(1024, 64);
    // The explicit 9 keeps the zero bytes, where a plain C string would end after the first byte.
    // The literal is split because a hex escape takes every hex digit that follows, and a to e are
    // hex digits.
    sb.write(toCoreBinary(std::string("\x09\x00\x00\x00"
                                      "abcde",
                                      9)));
    SizeHeaderCapsulator c(&sb);
    Binary out;
    ASSERT_TRUE(c.readPacket(&out));
    EXPECT_EQ("abcde", toBytes(out));
    EXPECT_TRUE(sb.isEmpty());
    EXPECT_FALSE(c.readPacket(&out));
}

TEST(SizeHeaderCapsulatorTest, EveryTruncationIsIncompleteAndConsumesNothing) {
    std::string whole = frame("hello, frames");
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        StreamBuffer sb(1024, 64);
        sb.write(toCoreBinary(whole.substr(0, cut)));
        SizeHeaderCapsulator c(&sb);
        Binary out("untouched");
        EXPECT_FALSE(c.readPacket(&out)) << cut;
        EXPECT_FALSE(c.hasBrokenHeader()) << cut;
        EXPECT_EQ(static_cast<int>(cut), sb.length());
        EXPECT_EQ("untouched", toBytes(out));
    }
}

TEST(SizeHeaderCapsulatorTest, EmptyPayloadFrameAndCoalescedFrames) {
    StreamBuffer sb(1024, 64);
    sb.write(toCoreBinary(frame("") + frame("one") + frame("") + frame("two")));
    SizeHeaderCapsulator c(&sb);
    std::vector<std::string> got;
    Binary out;
    while (c.readPacket(&out)) {
        got.push_back(toBytes(out));
    }
    EXPECT_EQ((std::vector<std::string>{"", "one", "", "two"}), got);
    EXPECT_TRUE(sb.isEmpty());
}

TEST(SizeHeaderCapsulatorTest, HeadersBelowFourAreBroken) {
    for (int32_t value : {3, 0, 1, -1, -2147483647 - 1}) {
        StreamBuffer sb(1024, 64);
        sb.write(toCoreBinary(header(value) + "payload"));
        SizeHeaderCapsulator c(&sb);
        Binary out;
        EXPECT_FALSE(c.readPacket(&out)) << value;
        EXPECT_TRUE(c.hasBrokenHeader()) << value;
        // Four header bytes and seven of "payload" are all still there: a broken header is
        // reported, not skipped.
        EXPECT_EQ(11, sb.length());
    }
}

TEST(SizeHeaderCapsulatorTest, HugeHeadersNeverOverflow) {
    StreamBuffer sb(1024, 64);
    // 2147483647 is a legal length, so with five bytes buffered the frame counts as incomplete,
    // not broken.
    sb.write(toCoreBinary(header(2147483647) + "x"));
    SizeHeaderCapsulator c(&sb);
    Binary out;
    EXPECT_FALSE(c.readPacket(&out));
    EXPECT_FALSE(c.hasBrokenHeader());
}

TEST(SizeHeaderCapsulatorTest, WritesFramesThatReadBack) {
    StreamBuffer sb(1024, 64);
    SizeHeaderCapsulator c(&sb);
    ASSERT_TRUE(c.writePacket(toCoreBinary("abcde")));
    ASSERT_TRUE(c.writePacket(Binary()));
    EXPECT_EQ(13, sb.length());
    EXPECT_EQ(frame("abcde") + frame(""), std::string(sb.data(), 13));
}

TEST(SizeHeaderCapsulatorTest, WriteAtTheLimit) {
    // Limit 20: a frame of 4 + 16 fits exactly; 17 bytes of payload do not,
    // and the header is taken back.
    for (int payload : {15, 16, 17}) {
        StreamBuffer sb(20, 0);
        SizeHeaderCapsulator c(&sb);
        bool fits = payload + 4 <= 20;
        EXPECT_EQ(fits, c.writePacket(Binary(payload, 'p'))) << payload;
        EXPECT_EQ(fits ? payload + 4 : 0, sb.length()) << payload;
    }
    // The header itself does not fit.
    StreamBuffer tiny(3, 0);
    SizeHeaderCapsulator c(&tiny);
    EXPECT_FALSE(c.writePacket(Binary()));
    EXPECT_TRUE(tiny.isEmpty());
    // A failed write keeps what was there before.
    StreamBuffer sb(11, 0);
    SizeHeaderCapsulator c2(&sb);
    ASSERT_TRUE(c2.writePacket(toCoreBinary("ab")));
    // "ab" took 6 of the 11 bytes, leaving 5: the second header would fit, its two-byte payload
    // would not.
    EXPECT_FALSE(c2.writePacket(toCoreBinary("cd")));
    EXPECT_EQ(frame("ab"), std::string(sb.data(), static_cast<size_t>(sb.length())));
}

} // namespace
