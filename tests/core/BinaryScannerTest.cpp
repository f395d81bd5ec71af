/*
 * Walks a scanner over an HTTP-like text and then over raw bytes with zeros in them. Searching
 * reports an offset without moving the scanner, while readUntil returns the bytes before a
 * separator and steps past it, so the order of the reads matters.
 */
#include "core/BinaryScanner.h"

#include <string>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "core/Set.h"

namespace qk::core {
namespace {

TEST(BinaryScannerTest, ByteSearchAtEveryOffset) {
    const Binary data("GET / HTTP/1.1\r\nHost: x\r\n\r\nbody");
    BinaryScanner s(data.data(), data.length());
    // 14 bytes of request line, 2 of line break and 7 of "Host: x" make 23.
    EXPECT_EQ(s.find(Binary("\r\n\r\n")), 23);
    Binary line = s.readUntil(Binary("\r\n"));
    EXPECT_EQ(std::string(line.data(), line.length()), "GET / HTTP/1.1");
    line = s.readUntil(Binary("\r\n"));
    EXPECT_EQ(std::string(line.data(), line.length()), "Host: x");
    // The scanner stands right on a separator: the line is empty, but the separator is still
    // consumed.
    line = s.readUntil(Binary("\r\n"));
    EXPECT_EQ(line.length(), 0);
    EXPECT_FALSE(s.atEnd());
    // With no separator left, the remainder is returned and the end is reached.
    line = s.readUntil(Binary("\r\n"));
    EXPECT_EQ(std::string(line.data(), line.length()), "body");
    EXPECT_TRUE(s.atEnd());

    // Odd offsets count for bytes (unlike units).
    const char raw[] = {0x00, 0x41, 0x42, 0x00};
    BinaryScanner b(raw, 4);
    EXPECT_EQ(b.find(Binary(raw + 1, 2)), 1);
    EXPECT_EQ(b.find('\0'), 0);
    // An empty pattern is not found here, whereas Binary::indexOf finds it at the start.
    EXPECT_EQ(b.find(Binary()), -1);
    char found = 'x';
    EXPECT_EQ(b.findFirstOf(Set<char>{'B'}, &found), 2);
    EXPECT_EQ(found, 'B');
    EXPECT_TRUE(BinaryScanner(raw, raw).atEnd());
    EXPECT_FALSE(BinaryScanner(raw, raw + 1).atEnd());
}

} // namespace
} // namespace qk::core
