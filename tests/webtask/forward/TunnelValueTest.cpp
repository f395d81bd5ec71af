#include "webtask/forward/TunnelValue.h"

#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "net/socket/SocketAddress.h"
#include "tests/support/TestText.h"

using qk::core::Binary;
using qk::test::toBytes;
using qk::test::toCoreBinary;
using webtask::TunnelValue;

TEST(TunnelValueTest, WritesDecimalBooleanAndAddressText) {
    EXPECT_EQ(toBytes(TunnelValue::fromInt(131072)), "131072");
    EXPECT_EQ(toBytes(TunnelValue::fromInt(-5)), "-5");
    // This is 2^53 + 1, which a double cannot hold; a detour through one would end in 992.
    EXPECT_EQ(toBytes(TunnelValue::fromLong(9007199254740993LL)), "9007199254740993");
    EXPECT_EQ(toBytes(TunnelValue::fromBool(true)), "true");
    EXPECT_EQ(toBytes(TunnelValue::fromBool(false)), "false");
    // The highest byte comes first: CB, 00, 71, 07 are 203, 0, 113, 7.
    qk::net::SocketAddress address(qk::net::IpAddress(0xCB007107u), 65535);
    EXPECT_EQ(toBytes(TunnelValue::fromAddress(address)), "203.0.113.7:65535");
    EXPECT_EQ(toBytes(TunnelValue::fromText(u"密钥")), "\xE5\xAF\x86\xE9\x92\xA5");
}

TEST(TunnelValueTest, FormatsLongsAsFromLongDoes) {
    for (long long value : {0LL, 7LL, -5LL, LLONG_MAX, LLONG_MIN}) {
        char text[TunnelValue::LONG_TEXT_MAX];
        int n = TunnelValue::formatLong(value, text);
        EXPECT_EQ(std::string(text, static_cast<size_t>(n)), std::to_string(value));
        EXPECT_EQ(toBytes(TunnelValue::fromLong(value)), std::to_string(value));
    }
}

TEST(TunnelValueTest, ReadsNumbersByTheDecimalRules) {
    struct Case {
        const char* text;
        long long value;
    } cases[] = {
        {"", 0},
        {"12abc", 12},
        {" -7", -7},
        {"abc", 0},
        {"+42", 42},
        {"\xEF\xBB\xBF"
         "9",
         9},
        {"99999999999999999999", LLONG_MAX},
        {"-99999999999999999999", LLONG_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TunnelValue::toLong(toCoreBinary(c.text)), c.value) << c.text;
        // Where it lies in a package, followed by bytes that are digits too.
        std::string inPlace = std::string(c.text) + "345";
        EXPECT_EQ(TunnelValue::toLong(inPlace.data(), static_cast<int>(std::strlen(c.text))), c.value)
            << c.text;
    }
    // Longer than the copy on the stack, and empty where it lies.
    std::string digits = std::string(70, ' ') + "123";
    EXPECT_EQ(TunnelValue::toLong(digits.data(), static_cast<int>(digits.size())), 123);
    EXPECT_EQ(TunnelValue::toLong(nullptr, 0), 0);
    EXPECT_EQ(TunnelValue::toInt("99999999999", 11), INT_MAX);
    EXPECT_EQ(TunnelValue::toInt(toCoreBinary("99999999999")), INT_MAX);
    EXPECT_EQ(TunnelValue::toInt(toCoreBinary("-99999999999")), INT_MIN);
    EXPECT_EQ(TunnelValue::toInt(Binary::EMPTY), 0);
}

TEST(TunnelValueTest, ReadsAddressesAtTheFirstColon) {
    struct Case {
        const char* text;
        unsigned int ip;
        int port;
    } cases[] = {
        {"203.0.113.7:5000", 0xCB007107u, 5000},
        {"203.0.113.7", 0xCB007107u, 0},
        {"nonsense:80", 0, 80},
        {"", 0, 0},
        {"10.0.0.1:70000", 0x0A000001u, 70000 & 0xFFFF},
        {"10.0.0.1:1:2", 0x0A000001u, 1},
    };
    for (const Case& c : cases) {
        qk::net::SocketAddress address = TunnelValue::toAddress(toCoreBinary(c.text));
        EXPECT_EQ(address.ip.value, c.ip) << c.text;
        EXPECT_EQ(address.port, c.port) << c.text;
    }
}

TEST(TunnelValueTest, ReadsTextWithoutItsByteOrderMark) {
    EXPECT_TRUE(TunnelValue::toText(toCoreBinary("\xEF\xBB\xBFok")) == u"ok");
    EXPECT_TRUE(TunnelValue::toText(Binary::EMPTY).isEmpty());
}
