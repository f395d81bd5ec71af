#include "util/RawHttpClient.h"

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "net/URL.h"
#include "net/channel/HttpRequest.h"
#include "net/channel/HttpResponse.h"
#include "tests/net/channel/HttpStubServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::Binary;
using qk::core::String;
using qk::net::HttpRequest;
using qk::net::HttpResponse;
using qk::net::URL;
using qk::test::HttpStubServer;
using qk::test::stubAnswer;
using qk::test::stubResponse;
using qk::test::StubStep;
using qk::test::toBytes;
using qk::test::toCoreString;
using qk::util::RawHttpClient;

// A request's limit where the answer comes: a bound on a hang. The tests of
// a failure that comes at once check with the server holding on past it.
constexpr int TIMEOUT = qk::test::HANG_MS;

// The third argument asks for https. The Host header names a server that is really listening, so
// the failure cannot come from an unreachable target, and the connection count of 0 shows that the
// refusal comes before any connect.
TEST(RawHttpClientTest, HttpsIsRefusedWithoutNetworkActivity) {
    HttpStubServer server;
    RawHttpClient client(120000);
    HttpRequest request;
    request.headers[String(u"Host")] = toCoreString(server.host());
    HttpResponse response;
    EXPECT_FALSE(client.request(request, &response, true, TIMEOUT));
    EXPECT_EQ(server.connections(), 0);
    EXPECT_EQ(response.status, -1);
}

// The address has no path, so a slash is put in front of the query: "?q=1#frag" goes out as
// "/?q=1". Comparing the whole request text also pins the header order and rules out extra
// headers.
TEST(RawHttpClientTest, GetSendsPathAndQueryButNoFragment) {
    HttpStubServer server;
    server.script(stubAnswer(stubResponse(200, "OK", "hello", {{"X-Test", "1"}})));
    RawHttpClient client(120000);
    HttpResponse response;
    ASSERT_TRUE(client.get(URL(toCoreString("http://" + server.host() + "?q=1#frag")), &response, TIMEOUT));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(toBytes(response.body), "hello");
    // The server sent "X-Test"; the lookup in lower case shows that header names match in any
    // case.
    EXPECT_EQ(response.header(String(u"x-test")), String(u"1"));
    // Must be an ASSERT: with no recorded request, the index below would read past the end.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0],
              "GET /?q=1 HTTP/1.1\r\nConnection: Keep-Alive\r\nHost: " + server.host() + "\r\n\r\n");
}

// The length counts the body bytes: "a=1&b=2" has 7. The request still says Keep-Alive although
// this client was built with 0, so that setting governs reuse and not the header.
TEST(RawHttpClientTest, PostSendsLengthAndBody) {
    HttpStubServer server;
    server.script(stubAnswer(stubResponse(201, "Created", "")));
    RawHttpClient client(0);
    HttpResponse response;
    ASSERT_TRUE(client.post(URL(toCoreString(server.url("/p"))), Binary("a=1&b=2"), &response, TIMEOUT));
    EXPECT_EQ(response.status, 201);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0],
              "POST /p HTTP/1.1\r\nConnection: Keep-Alive\r\nContent-Length: 7\r\nHost: " + server.host() +
                  "\r\n\r\na=1&b=2");
}

TEST(RawHttpClientTest, KeptConnectionIsReusedForTheSameHostText) {
    HttpStubServer server;
    const std::string ok = stubResponse(200, "OK", "x");
    // Both exchanges are scripted on one connection. A client that connected again for the second
    // address would raise the count to 2 and take the fallback instead.
    server.script({StubStep::read(), StubStep::send(ok), StubStep::read(), StubStep::send(ok)});
    server.fallback(stubAnswer(ok));
    RawHttpClient client(120000);
    HttpResponse response;
    ASSERT_TRUE(client.get(URL(toCoreString(server.url())), &response, TIMEOUT));
    ASSERT_TRUE(client.get(URL(toCoreString(server.url("/again"))), &response, TIMEOUT));
    EXPECT_EQ(server.connections(), 1);
    // Another Host text for the same server is another connection.
    ASSERT_TRUE(client.get(URL(toCoreString("http://localhost:" + std::to_string(server.port()) + "/")),
                           &response, TIMEOUT));
    // Reuse goes by the text of the host, not by the address it resolves to: "localhost" with the
    // same port does not match the kept connection.
    EXPECT_EQ(server.connections(), 2);
}

TEST(RawHttpClientTest, KeptConnectionServesTheNextRequestFromAnotherThread) {
    // One thread after another, as a client serialised by a lock is used.
    HttpStubServer server;
    const std::string ok = stubResponse(200, "OK", "x");
    server.script({StubStep::read(), StubStep::send(ok), StubStep::read(), StubStep::send(ok)});
    server.fallback(stubAnswer(ok));
    RawHttpClient client(120000);
    HttpResponse first;
    // Joined at once, so the two requests never overlap and the objects captured by reference
    // outlive the thread. A kept connection must therefore not be tied to the thread that opened
    // it.
    std::thread([&] { EXPECT_TRUE(client.get(URL(toCoreString(server.url())), &first, TIMEOUT)); }).join();
    HttpResponse second;
    ASSERT_TRUE(client.get(URL(toCoreString(server.url("/again"))), &second, TIMEOUT));
    EXPECT_EQ(toBytes(second.body), "x");
    EXPECT_EQ(server.connections(), 1);
}

// Zero and a negative keep-alive both switch reuse off: two requests to one address make two
// connections.
TEST(RawHttpClientTest, WithoutKeepAliveEveryRequestConnectsAnew) {
    for (int keepAlive : {0, -1}) {
        SCOPED_TRACE(keepAlive);
        // A new server for each value, so that the connection count starts from 0 again.
        HttpStubServer server;
        server.fallback(stubAnswer(stubResponse(200, "OK", "x")));
        RawHttpClient client(keepAlive);
        HttpResponse response;
        ASSERT_TRUE(client.get(URL(toCoreString(server.url())), &response, TIMEOUT));
        ASSERT_TRUE(client.get(URL(toCoreString(server.url())), &response, TIMEOUT));
        EXPECT_EQ(server.connections(), 2);
    }
}

TEST(RawHttpClientTest, ConnectionClosedMeanwhileIsReplaced) {
    HttpStubServer server;
    // The first connection answers once and closes, as an idle server does.
    server.script(stubAnswer(stubResponse(200, "OK", "first"), true));
    server.script(stubAnswer(stubResponse(200, "OK", "second")));
    RawHttpClient client(120000);
    HttpResponse response;
    ASSERT_TRUE(client.get(URL(toCoreString(server.url())), &response, TIMEOUT));
    // Without this wait the second request could go out before the close has happened, and the
    // test would pass or fail by chance.
    ASSERT_TRUE(qk::test::waitFor([&] { return server.closedConnections() == 1; }));
    // A POST, so the replacement is also proven for a request that carries a body.
    ASSERT_TRUE(client.post(URL(toCoreString(server.url())), Binary("x"), &response, TIMEOUT));
    EXPECT_EQ(toBytes(response.body), "second");
    EXPECT_EQ(server.connections(), 2);
}

// A server that announced "Connection: close" is about to close; a request
// sent on that connection before its close arrives would be lost.
TEST(RawHttpClientTest, ConnectionTheServerAnnouncedToCloseIsNotReused) {
    HttpStubServer server;
    // The connection stays open for 300 ms after the answer, so the client finds nothing closed
    // when it sends again. The header is its one sign that the connection must not be reused.
    server.script({StubStep::read(),
                   StubStep::send(stubResponse(200, "OK", "first", {{"Connection", "close"}})),
                   StubStep::sleep(300), StubStep::close()});
    server.script(stubAnswer(stubResponse(200, "OK", "second")));
    RawHttpClient client(120000);
    HttpResponse response;
    ASSERT_TRUE(client.get(URL(toCoreString(server.url())), &response, TIMEOUT));
    ASSERT_TRUE(client.post(URL(toCoreString(server.url())), Binary("x"), &response, TIMEOUT));
    EXPECT_EQ(toBytes(response.body), "second");
    EXPECT_EQ(server.connections(), 2);
}

// The announced length binds in both directions: 3 announced with 6 sent, and 9 announced with 3
// sent before the close. Neither is cut or padded into a usable answer.
TEST(RawHttpClientTest, BodyLongerOrShorterThanItsLengthFails) {
    const std::string longer = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef";
    const std::string shorter = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc";
    for (const std::string& wire : {longer, shorter}) {
        HttpStubServer server;
        server.script({StubStep::read(), StubStep::send(wire), StubStep::close()});
        RawHttpClient client(120000);
        HttpResponse response;
        EXPECT_FALSE(client.get(URL(toCoreString(server.url())), &response, TIMEOUT));
        // The head with its 200 arrived complete, yet the status reads -1, so a caller who looks
        // at the status sees no half-received answer.
        EXPECT_EQ(response.status, -1);
    }
}

TEST(RawHttpClientTest, BodyAtTheLimitIsReadAndOneAboveFailsAtOnce) {
    const int limit = RawHttpClient::BODY_LIMIT;
    HttpStubServer server;
    server.script({StubStep::read(), StubStep::send(stubResponse(200, "OK", std::string(limit, 'b')))});
    // The head alone tells: no byte of the body is waited for.
    server.script(
        {StubStep::read(),
         StubStep::send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(limit + 1) + "\r\n\r\n"),
         StubStep::sleep(2 * TIMEOUT)});
    RawHttpClient client(0);
    HttpResponse response;
    ASSERT_TRUE(client.get(URL(toCoreString(server.url())), &response, TIMEOUT));
    EXPECT_EQ(response.body.length(), limit);
    EXPECT_FALSE(client.get(URL(toCoreString(server.url())), &response, TIMEOUT));
    // Failed while the server still holds the connection open.
    EXPECT_LE(server.closedConnections(), 1);
}

// Servers name no length for a 204 and may name the content's for a 304; neither
// has a body, so neither waits for the close or the time-out.
TEST(RawHttpClientTest, NoContentAndNotModifiedAnswerAtOnce) {
    HttpStubServer server;
    server.script({StubStep::read(), StubStep::send("HTTP/1.1 204 No Content\r\nServer: s\r\n\r\n"),
                   StubStep::read(),
                   StubStep::send("HTTP/1.1 304 Not Modified\r\nContent-Length: 10\r\n\r\n"),
                   StubStep::sleep(2 * TIMEOUT)});
    RawHttpClient client(120000);
    HttpResponse response;
    ASSERT_TRUE(client.get(URL(toCoreString(server.url())), &response, TIMEOUT));
    EXPECT_EQ(response.status, 204);
    ASSERT_TRUE(client.get(URL(toCoreString(server.url())), &response, TIMEOUT));
    EXPECT_EQ(response.status, 304);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(server.closedConnections(), 0);
}

// Two ways to find the end of a body without a length. Chunks of 3 and 4 bytes join to the 7 bytes
// "abcdefg" and the 0 chunk ends them; with neither length nor chunking, the close is the end. The
// short sleeps make the bodies arrive in pieces.
TEST(RawHttpClientTest, ChunkedAndUntilCloseBodies) {
    HttpStubServer server;
    server.script({StubStep::read(),
                   StubStep::send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n"),
                   StubStep::sleep(20), StubStep::send("4\r\ndefg\r\n0\r\n\r\n")});
    server.script({StubStep::read(), StubStep::send("HTTP/1.1 200 OK\r\nServer: s\r\n\r\nto the"),
                   StubStep::sleep(20), StubStep::send(" end"), StubStep::close()});
    RawHttpClient client(0);
    HttpResponse response;
    ASSERT_TRUE(client.get(URL(toCoreString(server.url())), &response, TIMEOUT));
    EXPECT_EQ(toBytes(response.body), "abcdefg");
    ASSERT_TRUE(client.get(URL(toCoreString(server.url())), &response, TIMEOUT));
    EXPECT_EQ(toBytes(response.body), "to the end");
}

// The second chunk announces 4 bytes and delivers 2. A close ends a body validly only when nothing
// else marks its end, so here it is a failure.
TEST(RawHttpClientTest, ChunkedBodyCutByACloseFails) {
    HttpStubServer server;
    server.script({StubStep::read(),
                   StubStep::send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4\r\nde"),
                   StubStep::close()});
    RawHttpClient client(120000);
    HttpResponse response;
    EXPECT_FALSE(client.get(URL(toCoreString(server.url())), &response, TIMEOUT));
}

TEST(RawHttpClientTest, TricklingServerCannotHoldTheRequest) {
    HttpStubServer server;
    // A thousand bytes at 20 ms apiece last about 20 seconds, while no gap comes near the 300 ms
    // limit. The limit must therefore cover the request as a whole.
    server.script({StubStep::read(), StubStep::trickle(std::string(1000, 'x'), 20)});
    RawHttpClient client(120000);
    HttpResponse response;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.get(URL(toCoreString(server.url())), &response, 300));
    // A watchdog, not a speed measure: the inactivity limit alone would never end it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The server accepts and reads but sends nothing for 10 seconds, so the 200 ms limit has to end
// the wait.
TEST(RawHttpClientTest, SilentServerEndsAtTheTimeOut) {
    HttpStubServer server;
    server.script({StubStep::read(), StubStep::sleep(10000)});
    RawHttpClient client(120000);
    HttpResponse response;
    EXPECT_FALSE(client.get(URL(toCoreString(server.url())), &response, 200));
}

TEST(RawHttpClientTest, RefusedConnectFails) {
    RawHttpClient client(120000);
    HttpResponse response;
    const std::string url = "http://127.0.0.1:" + std::to_string(qk::test::refusedPort()) + "/";
    EXPECT_FALSE(client.get(URL(toCoreString(url)), &response, TIMEOUT));
    EXPECT_FALSE(client.get(URL(u"http://127.0.0.1:0/"), &response, TIMEOUT));
    EXPECT_FALSE(client.get(URL(u"http://127.0.0.1:99999/"), &response, TIMEOUT));
}

TEST(RawHttpClientTest, CancelCheckEndsTheRequest) {
    HttpStubServer server;
    server.script({StubStep::read(), StubStep::sleep(10000)});
    RawHttpClient client(120000);
    int calls = 0;
    // Calls 1 to 5 let the request go on and the 6th cancels it. Reaching the 6th at all shows
    // that the check is asked repeatedly while the client waits for the server.
    client.cancelCheck = [&calls](bool& cancel) { cancel = ++calls > 5; };
    HttpResponse response;
    EXPECT_FALSE(client.get(URL(toCoreString(server.url())), &response, 20000));
    EXPECT_GT(calls, 5);
    // The flag is cleared after the request.
    calls = 0;
    // With the count back at 0, a check made from here would not cancel, so only a flag left over
    // from the request could make this true.
    EXPECT_FALSE(client.isAborted());
}

TEST(RawHttpClientTest, RequestFromInsideARequestIsRefused) {
    HttpStubServer server;
    server.fallback(stubAnswer(stubResponse(200, "OK", "x")));
    RawHttpClient client(0);
    // Starts as true so that the later false must come from the inner call and not from the
    // initial value.
    bool innerAnswered = true;
    bool tried = false;
    // The hook runs while the outer request is in progress. It tries the inner request once only,
    // and since it leaves the cancel flag alone, the outer request goes on and must still succeed.
    client.cancelCheck = [&](bool&) {
        if (!tried) {
            tried = true;
            HttpResponse inner;
            innerAnswered = client.get(URL(toCoreString(server.url())), &inner, TIMEOUT);
        }
    };
    HttpResponse response;
    ASSERT_TRUE(client.get(URL(toCoreString(server.url())), &response, TIMEOUT));
    EXPECT_TRUE(tried);
    EXPECT_FALSE(innerAnswered);
}

// Success here means that a complete response arrived. Judging the status is left to the caller,
// so a 404 returns true with its reason text.
TEST(RawHttpClientTest, AnyStatusIsAResponse) {
    HttpStubServer server;
    server.script(stubAnswer(stubResponse(404, "Not Found", "missing")));
    RawHttpClient client(120000);
    HttpResponse response;
    ASSERT_TRUE(client.get(URL(toCoreString(server.url())), &response, TIMEOUT));
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.reason, String(u"Not Found"));
}

TEST(RawHttpClientTest, LateBytesOnTheKeptConnectionReachNoFinishedRequest) {
    HttpStubServer server;
    // The late answer comes once the first request has ended: sent together
    // with the first, it would make that one's body too long.
    server.script({StubStep::read(), StubStep::send(stubResponse(200, "OK", "x")), StubStep::hold(),
                   StubStep::send(stubResponse(200, "OK", "late")), StubStep::sleep(30), StubStep::close()});
    server.fallback(stubAnswer(stubResponse(200, "OK", "fresh")));
    RawHttpClient client(120000);
    {
        HttpResponse response;
        ASSERT_TRUE(client.get(URL(toCoreString(server.url())), &response, TIMEOUT));
    }
    server.release();
    // The first request's hooks would point into its finished frame.
    ASSERT_TRUE(qk::test::waitFor([&] {
        client.poll();
        return server.closedConnections() == 1;
    }));
    client.poll();
    HttpResponse response;
    ASSERT_TRUE(client.get(URL(toCoreString(server.url())), &response, TIMEOUT));
    EXPECT_EQ(toBytes(response.body), "fresh");
    EXPECT_EQ(server.connections(), 2);
}

// The target leaves out host and fragment: "h?q=1#f" becomes "/?q=1". A path that is present stays
// as it is.
TEST(RawHttpClientTest, RequestTargetDefaultsToSlash) {
    EXPECT_EQ(RawHttpClient::requestTarget(URL(u"h?q=1#f")), String(u"/?q=1"));
    EXPECT_EQ(RawHttpClient::requestTarget(URL(u"h")), String(u"/"));
    EXPECT_EQ(RawHttpClient::requestTarget(URL(u"h/a/b")), String(u"/a/b"));
}

} // namespace
