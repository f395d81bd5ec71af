/*
 * Pins the results of raw byte routines on small fixed buffers. The inputs cover overlap, embedded
 * zero bytes and negative lengths as well as null pointers. Each test builds its own data, but the
 * steps inside the first one are ordered: later expectations rely on what earlier calls left in
 * the buffer.
 */
#include "core/Memory.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace qk::core {
namespace {

TEST(MemoryTest, FillZeroCopy) {
    char buffer[8] = "abcdefg";
    // Only the low byte counts: 0x178 & 0xFF is 0x78, which is 'x'.
    EXPECT_EQ(Memory::fill(buffer, 0x178, 3), buffer);
    EXPECT_EQ(std::string(buffer), "xxxdefg") << "the low byte of the fill";
    EXPECT_EQ(Memory::fill(buffer, 'y', 0), buffer);
    EXPECT_EQ(Memory::fill(buffer, 'y', -1), buffer);
    EXPECT_EQ(Memory::fill(nullptr, 'y', 3), nullptr);
    EXPECT_EQ(std::string(buffer), "xxxdefg");

    Memory::zero(buffer + 5, 2);
    // Eight bytes are compared, zeros and terminator included; a std::string would end at the
    // first zero and miss buffer[6].
    EXPECT_EQ(std::memcmp(buffer, "xxxde\0\0", 8), 0);
    Memory::zero(nullptr, 4);
    Memory::zero(buffer, -4);

    char text[] = "0123456789";
    // Bytes 2 to 6 must receive the old 01234. A plain ascending byte loop would reread what it
    // had just written and give 0101010789.
    EXPECT_EQ(Memory::copy(text + 2, text, 5), text + 2) << "overlapping forwards";
    EXPECT_EQ(std::string(text), "0101234789");
    Memory::copy(text, text + 2, 5);
    EXPECT_EQ(std::string(text), "0123434789") << "overlapping backwards";
    EXPECT_EQ(Memory::copy(nullptr, text, 3), nullptr);
    EXPECT_EQ(Memory::copy(text, nullptr, 3), text);
    EXPECT_EQ(Memory::copy(text, "zz", 0), text);
    EXPECT_EQ(std::string(text), "0123434789");
}

TEST(MemoryTest, CompareAndCommonPrefix) {
    EXPECT_EQ(Memory::compare("abc", "abc", 3), 0);
    EXPECT_LT(Memory::compare("abc", "abd", 3), 0);
    EXPECT_GT(Memory::compare("\xff", "\x01", 1), 0) << "bytes compare unsigned";
    EXPECT_EQ(Memory::compare("abc", "abd", 2), 0);
    EXPECT_EQ(Memory::compare(nullptr, "a", 1), 0);
    EXPECT_EQ(Memory::compare("a", "b", 0), 0);
    EXPECT_EQ(Memory::compare("a", "b", -1), 0);

    EXPECT_EQ(Memory::commonPrefix("abcd", "abxd", 4), 2);
    EXPECT_EQ(Memory::commonPrefix("abcd", "abcd", 4), 4);
    EXPECT_EQ(Memory::commonPrefix("abcd", "xbcd", 4), 0);
    EXPECT_EQ(Memory::commonPrefix(nullptr, nullptr, 0), 0);
    EXPECT_EQ(Memory::commonPrefix(nullptr, nullptr, -3), -3) << "n itself, pointers unread";
}

TEST(MemoryTest, Find) {
    // Lengths are passed separately from the pointers, so a haystack may hold a zero byte or end
    // before its literal does: "abc" with length 2 has no 'c'.
    struct Case {
        const char* haystack;
        int haystackLength;
        const char* needle;
        int needleLength;
        int offset;
    } cases[] = {
        {"GET / HTTP/1.1\r\n\r\nbody", 22, "\r\n\r\n", 4, 14},
        {"abcabc", 6, "cab", 3, 2},
        {"abcabc", 6, "", 0, 0},
        {"", 0, "", 0, 0},
        {"abc", 3, "abcd", 4, -1},
        {"abc", 3, "x", 1, -1},
        {"abc", 2, "c", 1, -1},
        {"a\0b", 3, "b", 1, 2},
        {"abc", -1, "a", 1, -1},
        {"abc", 3, "a", -1, -1},
        {nullptr, 3, "a", 1, -1},
        {"abc", 3, nullptr, 1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Memory::find(c.haystack, c.haystackLength, c.needle, c.needleLength), c.offset)
            << (c.haystack ? c.haystack : "(null)") << " / " << (c.needle ? c.needle : "(null)");
    }
}

} // namespace
} // namespace qk::core
