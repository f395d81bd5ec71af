/*
 * Pins down how IPv4 addresses and socket addresses convert between text and number, and how
 * lookups behave. isValid() accepts the strict dotted form alone, while the parsing constructor
 * also takes the platform's short, hexadecimal and octal forms and yields 0 for text it rejects.
 * Values are in host order with the first part in the top byte. Failed lookups give an empty
 * result or 0.
 */
#include "net/socket/IpAddress.h"

#include <gtest/gtest.h>

#include "core/String.h"
#include "net/socket/SocketAddress.h"

namespace {

using qk::core::String;
using qk::net::IpAddress;
using qk::net::SocketAddress;

TEST(IpAddressTest, StrictDottedQuad) {
    struct Case {
        const char16_t* text;
        bool valid;
    } cases[] = {
        {u"1.2.3.4", true},
        {u"0.0.0.0", true},
        {u"255.255.255.255", true},
        {u"01.2.3.4", false},
        {u"1.2.3", false},
        {u"1.2.3.4.5", false},
        {u"1.2.3.256", false},
        {u" 1.2.3.4", false},
        {u"1.2.3.4 ", false},
        {u"", false},
        {u"+1.2.3.4", false},
        {u"-1.2.3.4", false},
        {u"1..3.4", false},
        {u"1.2.3.", false},
        {u"a.b.c.d", false},
        {u"1.2.3.4.", false},
        {u"4294967297.0.0.1", false},
    };
    // 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits, so that row catches a parser that
    // does not check for overflow.
    for (const Case& c : cases) {
        EXPECT_EQ(c.valid, IpAddress::isValid(String(c.text))) << String(c.text).toBinary().data();
    }
}

TEST(IpAddressTest, ParsesThePlatformFormsAndGivesZeroForAnythingElse) {
    struct Case {
        const char16_t* text;
        uint32_t value;
    } cases[] = {
        {u"1.2.3.4", 0x01020304u},
        {u"127.0.0.1", 0x7F000001u},
        {u"127.1", 0x7F000001u},      // short form
        {u"0x7f.0.0.1", 0x7F000001u}, // hexadecimal part
        {u"010.0.0.1", 0x08000001u},  // octal part
        {u"255.255.255.255", 0xFFFFFFFFu},
        {u"0xffffffff", 0u}, // all ones only in the strict form
        {u"4294967295", 0u},
        {u"", 0u},
        {u"localhost", 0u},
        {u"1.2.3.256", 0u},
    };
    // In 127.1 the last part fills the remaining three bytes, giving 0x7F000001; 010 is octal for
    // 8, giving 0x08000001. A result of 0 cannot be told from the address 0.0.0.0.
    for (const Case& c : cases) {
        EXPECT_EQ(c.value, IpAddress(String(c.text)).value) << String(c.text).toBinary().data();
    }
}

TEST(IpAddressTest, TextFormAndHostOrder) {
    IpAddress a(0x0A000001u);
    EXPECT_EQ(String(u"10.0.0.1"), a.toString());
    EXPECT_EQ(String(u"0.0.0.0"), IpAddress::ANY.toString());
    EXPECT_EQ(0u, IpAddress::ANY.value);
    EXPECT_EQ(String(u"255.255.255.255"), IpAddress(0xFFFFFFFFu).toString());
    EXPECT_EQ(String(u"192.168.100.7"), IpAddress(String(u"192.168.100.7")).toString());
}

TEST(SocketAddressTest, TextFormNeverHasANegativePort) {
    // 65535 read as a signed 16-bit number would print as -1.
    EXPECT_EQ(String(u"10.0.0.1:65535"), SocketAddress(IpAddress(0x0A000001u), 65535).toString());
    EXPECT_EQ(String(u"0.0.0.0:0"), SocketAddress::ANY.toString());
    EXPECT_EQ(String(u"127.0.0.1:80"), SocketAddress(IpAddress(0x7F000001u), 80).toString());
    EXPECT_TRUE(SocketAddress(IpAddress(1u), 2) == SocketAddress(IpAddress(1u), 2));
    EXPECT_TRUE(SocketAddress(IpAddress(1u), 2) != SocketAddress(IpAddress(1u), 3));
}

TEST(IpAddressTest, ResolvesLocalhostWithoutTheNetwork) {
    auto all = IpAddress::resolve(u"localhost");
    ASSERT_FALSE(all.isEmpty());
    bool loopback = false;
    // A host may list several addresses for localhost, so one match in the list is enough.
    for (const IpAddress& a : all) {
        loopback = loopback || a.value == 0x7F000001u;
    }
    EXPECT_TRUE(loopback);
    EXPECT_EQ(0x7F000001u, IpAddress::resolveOne(u"127.0.0.1").value);
    auto numeric = IpAddress::resolve(u"127.0.0.1");
    ASSERT_EQ(1, numeric.count());
}

TEST(IpAddressTest, FailedLookupsAreEmpty) {
    EXPECT_TRUE(IpAddress::resolve(u"").isEmpty());
    EXPECT_EQ(0u, IpAddress::resolveOne(u"").value);
    EXPECT_TRUE(IpAddress::hostName(IpAddress(0u)).isEmpty());
    EXPECT_TRUE(IpAddress::hostName(IpAddress(0xFFFFFFFFu)).isEmpty());
}

TEST(IpAddressTest, LocalHostNameIsKnown) {
    EXPECT_FALSE(IpAddress::localHostName().isEmpty());
}

} // namespace
