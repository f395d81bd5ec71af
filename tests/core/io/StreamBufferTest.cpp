/*
 * Checks a byte queue with a size limit: write adds at the back, unwrite takes back from there,
 * and read and skip consume from the front while peek only looks. Consumed bytes may stay in
 * storage until room is needed, so the tests watch both the unread bytes, through data() and
 * length(), and which writes the limit lets in. A refused write stores nothing.
 */
#include "core/io/StreamBuffer.h"

#include <string>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "tests/support/TestText.h"

namespace qk::core {
namespace {

using qk::test::toBytes;
using qk::test::toCoreBinary;

std::string unread(const StreamBuffer& buf) {
    // Built from the length, so zero bytes survive and data() needs no terminator.
    return std::string(buf.data(), static_cast<size_t>(buf.length()));
}

TEST(StreamBufferTest, LimitCountsUnreadAndIncomingBytes) {
    StreamBuffer buf(10, 10240);
    EXPECT_TRUE(buf.write(toCoreBinary("abcdef")));
    EXPECT_FALSE(buf.write(toCoreBinary("ghijk"))); // 6 + 5 > 10: nothing stored
    EXPECT_EQ(unread(buf), "abcdef");
    Binary out;
    ASSERT_TRUE(buf.read(&out, 3));
    EXPECT_EQ(toBytes(out), "abc");
    // 3 unread + 5 <= 10, but 6 used + 5 > 10: compacts first.
    EXPECT_TRUE(buf.write(toCoreBinary("ghijk")));
    EXPECT_EQ(unread(buf), "defghijk");
    EXPECT_EQ(buf.length(), 8);
}

TEST(StreamBufferTest, LimitBoundaries) {
    struct Case {
        int limit;
        int size;
        bool accepted;
    };
    // The limit itself still fits, so 10 bytes go into 10. A negative limit acts like 0 and
    // accepts only an empty write.
    const Case cases[] = {
        {10, 9, true}, {10, 10, true}, {10, 11, false}, {0, 0, true},
        {0, 1, false}, {-5, 1, false}, {-5, 0, true},
    };
    for (const auto& c : cases) {
        StreamBuffer buf(c.limit, 0);
        EXPECT_EQ(buf.write(Binary(c.size, 'x')), c.accepted) << c.limit << " " << c.size;
        EXPECT_EQ(buf.length(), c.accepted ? c.size : 0);
    }
}

TEST(StreamBufferTest, ReadsAtEveryLimitAfterPartialConsumption) {
    // Fill to the limit, consume k, then exactly k more fit and k + 1 do not.
    for (int k = 1; k <= 8; ++k) {
        StreamBuffer buf(8, 10240);
        ASSERT_TRUE(buf.write(toCoreBinary("01234567")));
        buf.skip(k);
        // With k = 3, five bytes are unread: four more would make 9 and are refused, three make
        // exactly 8. The refused write comes first because the buffer is full after the other.
        EXPECT_FALSE(buf.write(Binary(k + 1, 'z'))) << k;
        EXPECT_TRUE(buf.write(Binary(k, 'z'))) << k;
        EXPECT_EQ(unread(buf), std::string("01234567").substr(k) + std::string(k, 'z'));
    }
}

TEST(StreamBufferTest, PeekEdgeCases) {
    StreamBuffer buf(100, 10240);
    Binary out = toCoreBinary("stale");
    EXPECT_TRUE(buf.peek(&out, 0)); // n = 0: true and empty, even with nothing unread
    EXPECT_EQ(out.length(), 0);
    // Asking for bytes when none are unread fails, whereas asking for more than are there, as with
    // 50 below, succeeds with what is left.
    EXPECT_FALSE(buf.peek(&out, 1));
    EXPECT_FALSE(buf.peek(&out, -1));
    EXPECT_FALSE(buf.peek(nullptr, 1));
    EXPECT_FALSE(buf.read(&out, 1));

    ASSERT_TRUE(buf.write(toCoreBinary("hello")));
    EXPECT_TRUE(buf.peek(&out, 3));
    EXPECT_EQ(toBytes(out), "hel");
    EXPECT_TRUE(buf.peek(&out, 50)); // fewer at the end
    EXPECT_EQ(toBytes(out), "hello");
    EXPECT_EQ(buf.length(), 5); // nothing consumed
    EXPECT_TRUE(buf.read(&out, 50));
    EXPECT_EQ(toBytes(out), "hello");
    EXPECT_TRUE(buf.isEmpty());
}

TEST(StreamBufferTest, SkipAndUnwrite) {
    struct Case {
        const char* op;
        int n;
        std::string left;
    };
    // A count of zero or less changes nothing, and one above the ten unread bytes empties the
    // buffer instead of failing.
    const Case cases[] = {
        {"skip", 0, "0123456789"},
        {"skip", -3, "0123456789"},
        {"skip", 4, "456789"},
        {"skip", 9, "9"},
        {"skip", 10, ""},
        {"skip", 11, ""},
        {"unwrite", 4, "012345"},
        {"unwrite", 0, "0123456789"},
        {"unwrite", -1, "0123456789"},
        {"unwrite", 9, "0"},
        {"unwrite", 10, ""},
        {"unwrite", 12, ""},
    };
    for (const auto& c : cases) {
        StreamBuffer buf(100, 10240);
        ASSERT_TRUE(buf.write(toCoreBinary("0123456789")));
        if (std::string(c.op) == "skip") {
            buf.skip(c.n);
        } else {
            buf.unwrite(c.n);
        }
        EXPECT_EQ(unread(buf), c.left) << c.op << " " << c.n;
    }
    // unwrite counts against unread bytes only.
    StreamBuffer buf(100, 10240);
    ASSERT_TRUE(buf.write(toCoreBinary("abc")));
    buf.unwrite(4);
    EXPECT_TRUE(buf.isEmpty());
    ASSERT_TRUE(buf.write(toCoreBinary("abcdef")));
    buf.skip(2);
    // The skip leaves cdef, and taking back three leaves c. The skipped ab is already consumed and
    // does not count.
    buf.unwrite(3);
    EXPECT_EQ(unread(buf), "c");
    buf.unwrite(1);
    EXPECT_TRUE(buf.isEmpty());
    // A buffer emptied by unwrite must take new bytes with nothing old in front of them.
    ASSERT_TRUE(buf.write(toCoreBinary("xy")));
    EXPECT_EQ(unread(buf), "xy");
}

TEST(StreamBufferTest, ReadsDoNotMoveBytesUntilRoomIsNeeded) {
    StreamBuffer buf(1000, 10240);
    ASSERT_TRUE(buf.write(Binary(100, 'a')));
    const char* first = buf.data();
    buf.skip(10);
    // Skipping only moves the start of the unread bytes. The pointer checks would fail if the skip
    // or the write after it shifted the bytes or moved the storage.
    EXPECT_EQ(buf.data(), first + 10);
    ASSERT_TRUE(buf.write(Binary(10, 'b'))); // room left: no compaction
    EXPECT_EQ(buf.data(), first + 10);
    EXPECT_EQ(buf.length(), 100);
}

TEST(StreamBufferTest, LargeBufferGivesMemoryBack) {
    const int big = 1 << 20;
    StreamBuffer buf(4 * big, 10240);
    ASSERT_TRUE(buf.write(Binary(big, 'q')));
    buf.skip(big); // everything consumed: emptied and shrunk
    EXPECT_TRUE(buf.isEmpty());
    ASSERT_TRUE(buf.write(toCoreBinary("tail")));
    EXPECT_EQ(unread(buf), "tail");

    // Compaction of a large buffer keeps the unread bytes in order.
    StreamBuffer b2(big + 16, 10240);
    std::string pattern;
    for (int i = 0; i < big; ++i) {
        // The running alphabet makes a shifted or lost byte visible, which one repeated character
        // would not.
        pattern.push_back(static_cast<char>('a' + i % 26));
    }
    ASSERT_TRUE(b2.write(toCoreBinary(pattern)));
    b2.skip(big - 5);
    ASSERT_TRUE(b2.write(toCoreBinary("0123456789ABCDEF"))); // needs the room: compacts
    EXPECT_EQ(unread(b2), pattern.substr(static_cast<size_t>(big - 5)) + "0123456789ABCDEF");
    b2.clear();
    EXPECT_TRUE(b2.isEmpty());
    // Writing after clear() shows that the buffer stays usable and that none of the old bytes
    // return.
    ASSERT_TRUE(b2.write(toCoreBinary("z")));
    EXPECT_EQ(unread(b2), "z");
}

TEST(StreamBufferTest, InPlaceCompactionWithinKeepCapacity) {
    StreamBuffer buf(20, 10240);
    ASSERT_TRUE(buf.write(toCoreBinary("0123456789abcdefghij")));
    buf.skip(15);
    // Fifteen of the twenty bytes are consumed but still take up room, and 20 + 5 would pass the
    // limit. Moving the five unread bytes to the front makes space, and they must stay ahead of
    // the new ones.
    ASSERT_TRUE(buf.write(toCoreBinary("KLMNO")));
    EXPECT_EQ(unread(buf), "fghijKLMNO");
    Binary out;
    ASSERT_TRUE(buf.read(&out, 10));
    EXPECT_EQ(toBytes(out), "fghijKLMNO");
    EXPECT_TRUE(buf.isEmpty());
}

} // namespace
} // namespace qk::core
