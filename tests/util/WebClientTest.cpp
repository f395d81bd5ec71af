/*
 * Checks what the web client adds to a request and how it treats the answer: fixed and caller
 * headers, status rules, redirects, cookies and time limits. A fake access takes the place of the
 * network; it returns queued answers in order and records each request with its https flag and
 * time-out. A followed redirect uses up another queued answer and adds another record, so the
 * number of records shows how far the client went. The last response stays readable after a failed
 * request and tells why it failed.
 */
#include "util/WebClient.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "tests/support/TestText.h"
#include "tests/util/FakeHttpAccess.h"
#include "util/HttpContent.h"

namespace {

using qk::core::Binary;
using qk::core::Dictionary;
using qk::core::String;
using qk::net::URL;
using qk::test::FakeHttpAccess;
using qk::test::toUtf8;
using qk::util::HttpContent;
using qk::util::WebClient;

// Leaves out headers with an empty value, so that one which is present but blank does not count as
// sent. The names come in the dictionary's own order, which the expected list relies on being
// sorted.
std::vector<std::string> headerNames(const Dictionary<String>& headers) {
    std::vector<std::string> names;
    for (const auto& [name, value] : headers) {
        if (!value.isEmpty()) {
            names.push_back(toUtf8(name));
        }
    }
    return names;
}

// The fields are added as b, then a, to show that the encoded form follows key order:
// "a=x%20y&b=2". The space becomes %20 and not a plus sign.
HttpContent someForm() {
    Dictionary<String> fields;
    fields[String(u"b")] = String(u"2");
    fields[String(u"a")] = String(u"x y");
    return HttpContent::form(fields);
}

TEST(WebClientTest, FormPostCarriesTheFixedHeaders) {
    FakeHttpAccess access;
    access.answers.push_back(FakeHttpAccess::answer(200, u"OK", Binary("{}")));
    WebClient client(&access);
    ASSERT_TRUE(client.request(String(u"POST"), URL(u"http://api.h:81/v1?x=1#frag"), Dictionary<String>(),
                               someForm(), true));
    ASSERT_EQ(access.seen.size(), 1u);
    const auto& request = access.seen[0].request;
    EXPECT_EQ(toUtf8(request.method), "POST");
    // The query belongs to the request target; the fragment is dropped.
    EXPECT_EQ(toUtf8(request.path), "/v1?x=1");
    EXPECT_EQ(toUtf8(request.version), "HTTP/1.1");
    EXPECT_EQ(headerNames(request.headers),
              (std::vector<std::string>{"Accept", "Accept-Language", "Cache-Control", "Connection",
                                        "Content-Length", "Content-Type", "Host"}));
    // The port is part of the Host value because the address names one.
    EXPECT_EQ(toUtf8(request.headers.value(String(u"Host"))), "api.h:81");
    EXPECT_EQ(toUtf8(request.headers.value(String(u"Accept"))), "*/*");
    EXPECT_EQ(toUtf8(request.headers.value(String(u"Accept-Language"))), "zh-cn");
    EXPECT_EQ(toUtf8(request.headers.value(String(u"Cache-Control"))), "no-cache");
    EXPECT_EQ(toUtf8(request.headers.value(String(u"Connection"))), "Keep-Alive");
    // The encoded body counts, not the raw fields: 7 bytes for "a=x%20y", 1 for the ampersand and
    // 3 for "b=2".
    EXPECT_EQ(toUtf8(request.headers.value(String(u"Content-Length"))), "11");
    EXPECT_EQ(toUtf8(request.headers.value(String(u"Content-Type"))),
              "application/x-www-form-urlencoded; charset=UTF-8");
    EXPECT_EQ(request.body, Binary("a=x%20y&b=2"));
    EXPECT_FALSE(access.seen[0].https);
    // No limit was set on this client, so this is the default in milliseconds.
    EXPECT_EQ(access.seen[0].timeoutMs, 20000);
    EXPECT_EQ(client.lastResponse.status, 200);
}

TEST(WebClientTest, GetSendsNoBodyAndCallerHeadersComeAfterTheFixedOnes) {
    FakeHttpAccess access;
    access.answers.push_back(FakeHttpAccess::answer(204, u"No Content"));
    WebClient client(&access);
    client.userAgent = String(u"agent/1");
    client.referer = URL(u"http://ref.h/page");
    Dictionary<String> headers;
    headers[String(u"Accept")] = String(u"text/plain");
    headers[String(u"X-Extra")] = String(u"1");
    // A form is passed on purpose: for a GET it is dropped together with its type and length
    // headers.
    ASSERT_TRUE(client.request(String(u"GET"), URL(u"http://h"), headers, someForm(), true));
    const auto& request = access.seen[0].request;
    EXPECT_EQ(toUtf8(request.path), "/");
    EXPECT_TRUE(request.body.isEmpty());
    EXPECT_FALSE(request.headers.contains(String(u"Content-Type")));
    EXPECT_FALSE(request.headers.contains(String(u"Content-Length")));
    // A referer is set, yet a GET sends no Origin; the POST test below is the counterpart.
    EXPECT_FALSE(request.headers.contains(String(u"Origin")));
    EXPECT_EQ(toUtf8(request.headers.value(String(u"Accept"))), "text/plain");
    EXPECT_EQ(toUtf8(request.headers.value(String(u"X-Extra"))), "1");
    EXPECT_EQ(toUtf8(request.headers.value(String(u"User-Agent"))), "agent/1");
    EXPECT_EQ(toUtf8(request.headers.value(String(u"Referer"))), "http://ref.h/page");
}

TEST(WebClientTest, PostWithRefererSendsOrigin) {
    FakeHttpAccess access;
    access.answers.push_back(FakeHttpAccess::answer(200, u"OK"));
    WebClient client(&access);
    client.referer = URL(u"http://ref.h/page?q#f");
    ASSERT_TRUE(client.request(String(u"POST"), URL(u"http://h/"), Dictionary<String>(), someForm(), true));
    // Origin is the scheme and host of the referer; path, query and fragment are cut off.
    EXPECT_EQ(toUtf8(access.seen[0].request.headers.value(String(u"Origin"))), "http://ref.h");
}

TEST(WebClientTest, HttpsInAnyCaseIsRefusedByTheAccess) {
    FakeHttpAccess access;
    WebClient client(&access);
    EXPECT_FALSE(
        client.request(String(u"GET"), URL(u"HTTPS://h/"), Dictionary<String>(), HttpContent(), true));
    // The client does not refuse by itself. It recognises the scheme in capitals, passes the https
    // flag on and leaves the refusal to the access, hence one record.
    ASSERT_EQ(access.seen.size(), 1u);
    EXPECT_TRUE(access.seen[0].https);
    EXPECT_EQ(client.lastResponse.status, -1);
}

TEST(WebClientTest, StatusDecidesTheAnswer) {
    struct Case {
        int status;
        bool follow;
        bool ok;
    };
    // The range 200 to 299 succeeds, with 199 just outside it. A 302 counts as success when the
    // caller does not want redirects followed, and a 304 without a Location is an answer and not a
    // redirect.
    const Case cases[] = {{200, true, true},  {299, true, true},  {404, true, false}, {500, true, false},
                          {199, true, false}, {302, false, true}, {304, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        FakeHttpAccess access;
        access.answers.push_back(FakeHttpAccess::answer(c.status, u"Reason Text"));
        WebClient client(&access);
        EXPECT_EQ(
            client.request(String(u"GET"), URL(u"http://h/"), Dictionary<String>(), HttpContent(), c.follow),
            c.ok);
        // Status and reason are kept even where the request returns false, so a caller can report
        // them.
        EXPECT_EQ(client.lastResponse.status, c.status);
        EXPECT_EQ(toUtf8(client.lastResponse.reason), "Reason Text");
    }
    // A missing access makes the request fail instead of being dereferenced.
    WebClient noAccess(nullptr);
    EXPECT_FALSE(
        noAccess.request(String(u"GET"), URL(u"http://h/"), Dictionary<String>(), HttpContent(), true));
}

TEST(WebClientTest, RedirectsAreResolvedAndFollowedWithTheSameMethodAndBody) {
    // One redirect: the address asked first, the Location it answers with, and the Host and
    // request target expected next. Where both addresses name a host it is the same one, since a
    // POST is not sent on to another.
    struct Case {
        const char16_t* from;
        const char16_t* location;
        const char* host;
        const char* target;
    };
    // A relative name replaces the last path segment and the old query, so "/a/b?q=1" with "c?d=2"
    // gives "/a/c?d=2". A bare query keeps the path, and a Location starting with two slashes
    // takes over just the scheme. The fragment of the last case is not sent.
    const Case cases[] = {
        {u"http://h/a/b", u"/next", "h", "/next"},
        {u"http://h/a/b?q=1", u"c?d=2", "h", "/a/c?d=2"},
        {u"http://h", u"c", "h", "/c"},
        {u"http://h/a/b", u"?x", "h", "/a/b?x"},
        {u"http://h:81/a", u"//h:81/z", "h:81", "/z"},
        {u"http://h/a", u"HTTP://h/y#f", "h", "/y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(String(c.location)));
        FakeHttpAccess access;
        access.answers.push_back(
            FakeHttpAccess::answer(302, u"Found", Binary(), {{u"Location", c.location}}));
        access.answers.push_back(FakeHttpAccess::answer(200, u"OK", Binary("done")));
        WebClient client(&access);
        ASSERT_TRUE(client.request(String(u"POST"), URL(c.from), Dictionary<String>(), someForm(), true));
        ASSERT_EQ(access.seen.size(), 2u);
        const auto& second = access.seen[1].request;
        EXPECT_EQ(toUtf8(second.method), "POST");
        EXPECT_EQ(toUtf8(second.headers.value(String(u"Host"))), c.host);
        EXPECT_EQ(toUtf8(second.path), c.target);
        // The form is sent again in full; the redirect does not turn the POST into a GET without a
        // body.
        EXPECT_EQ(second.body, Binary("a=x%20y&b=2"));
        EXPECT_EQ(client.lastResponse.body, Binary("done"));
    }
}

TEST(WebClientTest, LowerCaseLocationIsFollowed) {
    FakeHttpAccess access;
    // The name is in lower case here, as header names may be written in any case.
    access.answers.push_back(FakeHttpAccess::answer(301, u"Moved", Binary(), {{u"location", u"/x"}}));
    access.answers.push_back(FakeHttpAccess::answer(200, u"OK"));
    WebClient client(&access);
    ASSERT_TRUE(client.request(String(u"GET"), URL(u"http://h/"), Dictionary<String>(), HttpContent(), true));
    EXPECT_EQ(toUtf8(access.seen[1].request.path), "/x");
}

// Repeated Location headers arrive joined by CR LF; the first one is the
// target, and no line break of the header reaches the next request line.
TEST(WebClientTest, RepeatedLocationFollowsTheFirst) {
    // The repetition comes once as a single value already joined and once as two headers whose
    // names differ in case. Both must lead to "/a"; the first would otherwise carry a second
    // header line into the next request.
    const std::vector<std::vector<std::pair<const char16_t*, const char16_t*>>> variants = {
        {{u"Location", u"/a\r\n/b HTTP/1.1\r\nX-Injected: 1"}},
        {{u"Location", u"/a"}, {u"location", u"/b"}},
    };
    for (const auto& headers : variants) {
        FakeHttpAccess access;
        access.answers.push_back(FakeHttpAccess::answer(302, u"Found", Binary(), headers));
        access.answers.push_back(FakeHttpAccess::answer(200, u"OK"));
        WebClient client(&access);
        ASSERT_TRUE(
            client.request(String(u"GET"), URL(u"http://h/"), Dictionary<String>(), HttpContent(), true));
        ASSERT_EQ(access.seen.size(), 2u);
        EXPECT_EQ(toUtf8(access.seen[1].request.path), "/a");
    }
}

TEST(WebClientTest, PostIsNotRedirectedToAnotherHostPortOrScheme) {
    const char16_t* elsewhere[] = {u"http://evil/x", u"http://h:8080/x", u"//other/x", u"https://h/x"};
    for (const char16_t* location : elsewhere) {
        SCOPED_TRACE(toUtf8(String(location)));
        FakeHttpAccess access;
        access.answers.push_back(FakeHttpAccess::answer(302, u"Found", Binary(), {{u"Location", location}}));
        // Queued so that a wrongly followed redirect would succeed and show up in the checks
        // below.
        access.answers.push_back(FakeHttpAccess::answer(200, u"OK"));
        WebClient client(&access);
        EXPECT_FALSE(
            client.request(String(u"POST"), URL(u"http://h/a"), Dictionary<String>(), someForm(), true));
        EXPECT_EQ(access.seen.size(), 1u);
        // The refused redirect stays visible as the last response, so the caller can tell it from
        // a lost connection.
        EXPECT_EQ(client.lastResponse.status, 302);
    }
    // A GET may go elsewhere.
    FakeHttpAccess access;
    access.answers.push_back(
        FakeHttpAccess::answer(302, u"Found", Binary(), {{u"Location", u"http://other:9/x"}}));
    access.answers.push_back(FakeHttpAccess::answer(200, u"OK"));
    WebClient client(&access);
    EXPECT_TRUE(
        client.request(String(u"GET"), URL(u"http://h/a"), Dictionary<String>(), HttpContent(), true));
    // The Host header is built anew for the target and includes its port.
    EXPECT_EQ(toUtf8(access.seen[1].request.headers.value(String(u"Host"))), "other:9");
}

TEST(WebClientTest, EndlessRedirectsStopAfterTwenty) {
    FakeHttpAccess access;
    // More answers than the limit allows, so that the client's own count ends the chain and not an
    // empty queue.
    for (int i = 0; i < 30; ++i) {
        access.answers.push_back(FakeHttpAccess::answer(302, u"Found", Binary(), {{u"Location", u"/again"}}));
    }
    WebClient client(&access);
    EXPECT_TRUE(client.request(String(u"GET"), URL(u"http://h/"), Dictionary<String>(), HttpContent(), true));
    // The first request and 20 followed redirects. Reaching the limit is not an error: the call
    // returns true and leaves the last 302 for the caller to inspect.
    EXPECT_EQ(access.seen.size(), 21u);
    EXPECT_EQ(client.lastResponse.status, 302);
    // The depth is back at 0: a new call again follows up to twenty.
    access.next = 0;
    // The answers are rewound and the records cleared, so the second call meets the same chain and
    // is counted from 0.
    access.seen.clear();
    EXPECT_TRUE(client.request(String(u"GET"), URL(u"http://h/"), Dictionary<String>(), HttpContent(), true));
    EXPECT_EQ(access.seen.size(), 21u);
}

TEST(WebClientTest, RedirectLimitAtNineteenTwentyAndTwentyOne) {
    for (int redirects : {19, 20, 21}) {
        SCOPED_TRACE(redirects);
        FakeHttpAccess access;
        for (int i = 0; i < redirects; ++i) {
            access.answers.push_back(
                FakeHttpAccess::answer(302, u"Found", Binary(), {{u"Location", u"/again"}}));
        }
        access.answers.push_back(FakeHttpAccess::answer(200, u"OK", Binary("end")));
        WebClient client(&access);
        EXPECT_TRUE(
            client.request(String(u"GET"), URL(u"http://h/"), Dictionary<String>(), HttpContent(), true));
        // With 19 and 20 redirects the final 200 is reached after 20 and 21 requests. With 21 the
        // client also stops after 21 requests, but holds a 302.
        const bool reached = redirects <= WebClient::MAX_REDIRECTS;
        EXPECT_EQ(access.seen.size(),
                  static_cast<size_t>(reached ? redirects + 1 : WebClient::MAX_REDIRECTS + 1));
        EXPECT_EQ(client.lastResponse.status, reached ? 200 : 302);
    }
}

TEST(WebClientTest, CookiesAreStoredAndSentToMatchingHosts) {
    FakeHttpAccess access;
    access.answers.push_back(
        FakeHttpAccess::answer(302, u"Found", Binary(),
                               {{u"Set-Cookie", u"sid=abc; Path=/; Domain=.site; HttpOnly"},
                                {u"Set-Cookie", u"local=1"},
                                {u"set-cookie", u"stolen=x; Domain=othersite"},
                                {u"Location", u"http://mail.site/in"}}));
    access.answers.push_back(FakeHttpAccess::answer(200, u"OK"));
    access.answers.push_back(FakeHttpAccess::answer(200, u"OK"));
    access.answers.push_back(FakeHttpAccess::answer(200, u"OK"));
    WebClient client(&access);
    ASSERT_TRUE(client.request(String(u"GET"), URL(u"http://www.site/login"), Dictionary<String>(),
                               HttpContent(), true));
    // The redirect already carries the cookie for .site.
    EXPECT_EQ(toUtf8(access.seen[1].request.headers.value(String(u"Cookie"))), "sid=abc");

    ASSERT_TRUE(
        client.request(String(u"GET"), URL(u"http://www.site/"), Dictionary<String>(), HttpContent(), true));
    EXPECT_EQ(toUtf8(access.seen[2].request.headers.value(String(u"Cookie"))), "sid=abc; local=1; stolen=x");

    ASSERT_TRUE(
        client.request(String(u"GET"), URL(u"http://othersite/"), Dictionary<String>(), HttpContent(), true));
    // The named domain itself receives nothing, so one site cannot plant a cookie for another.
    EXPECT_TRUE(access.seen[3].request.headers.value(String(u"Cookie")).isEmpty());

    const qk::util::CookieJar* jar = client.cookieJar();
    EXPECT_EQ(toUtf8(jar->get(String(u"www.site"), String(u"local"))), "1");
    // A cookie that is not found reads as an empty text.
    EXPECT_EQ(toUtf8(jar->get(String(u"mail.site"), String(u"local"))), "");
}

TEST(WebClientTest, CookieWithALineBreakIsIgnored) {
    FakeHttpAccess access;
    // A lone LF or CR inside a value is not the CR LF that joins repeated headers, so it cannot be
    // taken for a separator. Such a cookie is dropped whole, not shortened to the part before the
    // break.
    access.answers.push_back(FakeHttpAccess::answer(200, u"OK", Binary(),
                                                    {{u"Set-Cookie", u"bad=1\nX-Injected: 1; Domain=.site"},
                                                     {u"Set-Cookie", u"worse=1\rX: 2"},
                                                     {u"Set-Cookie", u"good=1; Domain=.site"}}));
    access.answers.push_back(FakeHttpAccess::answer(200, u"OK"));
    WebClient client(&access);
    ASSERT_TRUE(
        client.request(String(u"GET"), URL(u"http://evil.site/"), Dictionary<String>(), HttpContent(), true));
    // One bad cookie does not spoil the rest: the good one beside them is still stored.
    EXPECT_EQ(client.cookieJar()->count(), 1);
    ASSERT_TRUE(
        client.request(String(u"GET"), URL(u"http://www.site/"), Dictionary<String>(), HttpContent(), true));
    EXPECT_EQ(toUtf8(access.seen[1].request.headers.value(String(u"Cookie"))), "good=1");
}

TEST(WebClientTest, SetCookieJarSwitchesJars) {
    FakeHttpAccess access;
    access.answers.push_back(FakeHttpAccess::answer(200, u"OK", Binary(), {{u"Set-Cookie", u"a=1"}}));
    WebClient client(&access);
    qk::util::CookieJar shared;
    // From here on cookies go to the given jar, which stays the caller's own and must live as long
    // as the client uses it.
    client.setCookieJar(&shared);
    ASSERT_TRUE(
        client.request(String(u"GET"), URL(u"http://h/p/q"), Dictionary<String>(), HttpContent(), true));
    EXPECT_EQ(shared.count(), 1);
    // The header gave neither domain nor path, so they come from the request: its host and its
    // whole path.
    EXPECT_EQ(toUtf8(shared.toString()), "a=1; domain=h; path=/p/q\r\n");
    // The shared jar is declared after the client and is destroyed before it, so it is detached
    // while it still exists.
    client.setCookieJar(nullptr);
    EXPECT_NE(client.cookieJar(), &shared);
}

TEST(WebClientTest, TotalTimeoutBoundsEachExchange) {
    FakeHttpAccess access;
    access.answers.push_back(FakeHttpAccess::answer(200, u"OK"));
    WebClient client(&access);
    client.requestTimeout = 100000;
    // The smaller of the two limits wins: of 100000 and 5000 the access may be given at most 5000.
    client.totalTimeout = 5000;
    ASSERT_TRUE(client.request(String(u"GET"), URL(u"http://h/"), Dictionary<String>(), HttpContent(), true));
    // An upper bound and not an exact value, because part of the total may have passed before the
    // exchange starts.
    EXPECT_LE(access.seen[0].timeoutMs, 5000);
    EXPECT_GT(access.seen[0].timeoutMs, 0);
    // With no time left the request fails before it reaches the access, so the record count stays
    // at 1.
    client.totalTimeout = 0;
    EXPECT_FALSE(
        client.request(String(u"GET"), URL(u"http://h/"), Dictionary<String>(), HttpContent(), true));
    EXPECT_EQ(access.seen.size(), 1u);
}

} // namespace
