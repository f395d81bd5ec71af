/*
 * Pins down how cookies are parsed from a header line, matched to a host, kept in a jar and
 * written back as text, and how a web form becomes a request body. A parsed cookie is four plain
 * strings, and the jar hands out those whose domain matches the host asked for. The jar's text
 * form is one cookie per line, which another jar can load again.
 */
#include "util/Cookie.h"

#include <string>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "core/Dictionary.h"
#include "tests/support/TestText.h"
#include "util/CookieJar.h"
#include "util/HttpContent.h"

namespace {

using qk::core::Array;
using qk::core::Binary;
using qk::core::String;
using qk::test::toUtf8;
using qk::util::Cookie;
using qk::util::CookieJar;

TEST(CookieTest, ParsesNameValueDomainAndPath) {
    const Cookie cookie(String(u"sid=abc; Path=/; Domain=.site; HttpOnly"));
    EXPECT_EQ(toUtf8(cookie.name), "sid");
    EXPECT_EQ(toUtf8(cookie.value), "abc");
    EXPECT_EQ(toUtf8(cookie.domain), ".site");
    EXPECT_EQ(toUtf8(cookie.path), "/");
    // Text puts the domain before the path whatever the order on the line, and HttpOnly is not
    // kept.
    EXPECT_EQ(toUtf8(cookie.toString()), "sid=abc; domain=.site; path=/");
}

TEST(CookieTest, ParsingEdgeCases) {
    struct Case {
        const char16_t* line;
        const char* name;
        const char* value;
        const char* domain;
        const char* path;
    };
    // The first pair is the cookie and is split at its first =, so "a=b=c" has the value "b=c".
    // Names lose the space around them but values keep theirs, and attribute names match in either
    // case. Unknown attributes such as expires are skipped.
    const Case cases[] = {
        {u" a = b c ;x", "a", " b c ", "", ""},
        {u"a=b=c", "a", "b=c", "", ""},
        {u"flag", "flag", "", "", ""},
        {u"a=", "a", "", "", ""},
        {u"a=1; DOMAIN= x.y ; expires=Wed, 1 Jan; PATH=/p", "a", "1", " x.y ", "/p"},
        {u"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(String(c.line)));
        const Cookie cookie{String(c.line)};
        EXPECT_EQ(toUtf8(cookie.name), c.name);
        EXPECT_EQ(toUtf8(cookie.value), c.value);
        EXPECT_EQ(toUtf8(cookie.domain), c.domain);
        EXPECT_EQ(toUtf8(cookie.path), c.path);
    }
}

TEST(CookieTest, DomainMatching) {
    struct Case {
        const char16_t* host;
        const char16_t* domain;
        bool matches;
    };
    // Case, a port on either side and leading dots or "*." do not count. What is left must equal
    // the host or be its end just after a dot: "mail.site" matches "site", but "othersite" does
    // not. It works one way only, so host "site" does not match "mail.site". An empty domain
    // matches only an empty host.
    const Case cases[] = {
        {u"site", u".site", true},
        {u"mail.site", u".site", true},
        {u"othersite", u".site", false},
        {u"SITE", u"site", true},
        {u"a.b.site", u"*.site", true},
        {u"site:8080", u"site", true},
        {u"mail.site:80", u"site:81", true},
        {u"site", u"..site", true},
        {u"ite", u"site", false},
        {u"site", u"mail.site", false},
        {u"", u"", true},
        {u"x", u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(String(c.host)) + " / " + toUtf8(String(c.domain)));
        EXPECT_EQ(Cookie::domainMatches(String(c.host), String(c.domain)), c.matches);
    }
}

TEST(CookieJarTest, SameDomainAndNameReplacesOthersStay) {
    CookieJar jar;
    jar.add(Cookie(String(u".site"), String(u"/"), String(u"sid"), String(u"1")));
    jar.add(Cookie(String(u".site"), String(u"/p"), String(u"sid"), String(u"2")));
    jar.add(Cookie(String(u"other"), String(u"/"), String(u"sid"), String(u"3")));
    jar.add(Cookie(String(u".SITE"), String(u"/"), String(u"sid"), String(u"4")));
    // Four adds leave three cookies: value 1 has been replaced, while 2, 3 and 4 stay.
    EXPECT_EQ(jar.count(), 3);
    // Both 2 and 4 match this host; get() returns the one that cookiesFor() lists first.
    EXPECT_EQ(toUtf8(jar.get(String(u"mail.site"), String(u"sid"))), "2");
    EXPECT_EQ(toUtf8(jar.get(String(u"other"), String(u"sid"))), "3");
    EXPECT_EQ(toUtf8(jar.get(String(u"nowhere"), String(u"sid"))), "");

    Array<Cookie> found;
    jar.cookiesFor(&found, String(u"site"));
    ASSERT_EQ(found.count(), 2);
    EXPECT_EQ(toUtf8(found[0].value), "2");
    EXPECT_EQ(toUtf8(found[1].value), "4");
    // With no array to fill, the call must simply return.
    jar.cookiesFor(nullptr, String(u"site"));
    jar.clear();
    EXPECT_EQ(jar.count(), 0);
}

TEST(CookieJarTest, TextFormRoundTrips) {
    CookieJar jar;
    jar.add(Cookie(String(u"h"), String(u"/"), String(u"a"), String(u"1")));
    jar.add(Cookie(String(u".s"), String(u"/x"), String(u"b"), String(u"2")));
    const String text = jar.toString();
    EXPECT_EQ(toUtf8(text), "a=1; domain=h; path=/\r\nb=2; domain=.s; path=/x\r\n");
    const CookieJar copy(text);
    EXPECT_EQ(toUtf8(copy.get(String(u"h"), String(u"a"))), "1");
    EXPECT_EQ(toUtf8(copy.get(String(u"t.s"), String(u"b"))), "2");
    CookieJar empty(String(u"x=1"));
    // load() replaces what the jar holds, so an empty text leaves it empty.
    empty.load(String());
    EXPECT_EQ(empty.count(), 0);
}

TEST(HttpContentTest, FormIsPercentEncodedInKeyOrder) {
    qk::core::Dictionary<String> fields;
    fields[String(u"b")] = String(u"2");
    fields[String(u"a")] = String(u"x y");
    const qk::util::HttpContent content = qk::util::HttpContent::form(fields);
    EXPECT_EQ(toUtf8(content.contentType), "application/x-www-form-urlencoded; charset=UTF-8");
    // Keys come out sorted although b was added first, and a space becomes %20, not the + often
    // seen in forms. The length is passed because the bytes need not end in a zero.
    EXPECT_EQ(std::string(content.data.data(), static_cast<size_t>(content.data.length())), "a=x%20y&b=2");
    const qk::util::HttpContent moved(String(u"t"), Binary("abc"));
    EXPECT_EQ(moved.data, Binary("abc"));
}

} // namespace
