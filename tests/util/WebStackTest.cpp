// The three client layers together against the stand-in server, as the
// account web API uses them.

#include <string>

#include <gtest/gtest.h>

#include "core/Any.h"
#include "core/Binary.h"
#include "tests/net/channel/HttpStubServer.h"
#include "tests/support/TestText.h"
#include "util/HttpContent.h"
#include "util/RawHttpClient.h"
#include "util/WebApiClient.h"
#include "util/WebClient.h"

namespace {

using qk::core::Any;
using qk::core::Binary;
using qk::core::Dictionary;
using qk::core::String;
using qk::net::URL;
using qk::test::HttpStubServer;
using qk::test::stubAnswer;
using qk::test::stubResponse;
using qk::test::StubStep;
using qk::test::toCoreString;

// A full exchange is checked at three levels: the bytes of the request, the parsed reply, and the
// failure that a non-zero code in the JSON produces although the HTTP status is 200.
TEST(WebStackTest, FormPostOnTheWireAndJsonReply) {
    HttpStubServer server;
    // Reads and answers alternate, one pair for each call below; the connection count at the end
    // shows that both pairs ran over a single connection.
    server.script({StubStep::read(),
                   StubStep::send(stubResponse(200, "OK", R"({"code":0,"msg":"ok","sid":"s1"})",
                                               {{"Set-Cookie", "token=t1; Path=/"}})),
                   StubStep::read(),
                   StubStep::send(stubResponse(200, "OK", R"({"code":101,"msg":"expired"})"))});
    qk::util::RawHttpClient raw(120000);
    qk::util::WebClient web(&raw);
    qk::util::WebApiClient api(&web, URL(toCoreString(server.url("/api"))));
    Dictionary<String> form;
    // The values exercise the encoding: 名 is E5 90 8D in UTF-8 and becomes %E5%90%8D, and the
    // space in the password becomes %20, not a plus sign. The user goes in first, yet pwd leads in
    // the body.
    form[String(u"user")] = String(u"名");
    form[String(u"pwd")] = String(u"p w");
    Dictionary<Any> reply;
    ASSERT_TRUE(api.call(form, &reply));
    EXPECT_EQ(Any::toString(reply.value(String(u"sid"))), String(u"s1"));
    EXPECT_FALSE(api.call(form, &reply));
    EXPECT_EQ(api.errorCode, 101);
    EXPECT_EQ(api.errorMessage, String(u"expired"));
    EXPECT_EQ(server.connections(), 1);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string body = "pwd=p%20w&user=%E5%90%8D";
    const std::string head = requests[0].substr(0, requests[0].find("\r\n"));
    // The 14 characters end right after the equals sign, so the value of the query parameter that
    // is added to the URL stays unchecked.
    EXPECT_EQ(head.substr(0, 14), "POST /api?%5F=");
    // One exact comparison pins the headers, their order and the body together, and so also shows
    // that the first request carries no Cookie line. The body is 24 bytes long.
    EXPECT_EQ(requests[0].substr(requests[0].find("\r\n") + 2),
              "Accept: */*\r\nAccept-Language: zh-cn\r\nCache-Control: no-cache\r\nConnection: Keep-Alive\r\n"
              "Content-Length: " +
                  std::to_string(body.size()) +
                  "\r\nContent-Type: application/x-www-form-urlencoded; charset=UTF-8\r\nHost: " +
                  server.host() + "\r\n\r\n" + body);
    // The cookie from the first answer comes back without its Path attribute; the line breaks on
    // both sides make this a match of the whole header line.
    EXPECT_NE(requests[1].find("\r\nCookie: token=t1\r\n"), std::string::npos);
}

TEST(WebStackTest, RedirectIsFollowedOnTheSameConnection) {
    HttpStubServer server;
    server.script({StubStep::read(), StubStep::send(stubResponse(302, "Found", "", {{"location", "/next"}})),
                   StubStep::read(), StubStep::send(stubResponse(200, "OK", "landed"))});
    qk::util::RawHttpClient raw(120000);
    qk::util::WebClient web(&raw);
    ASSERT_TRUE(web.request(String(u"GET"), URL(toCoreString(server.url("/start"))), Dictionary<String>(),
                            qk::util::HttpContent(), true));
    EXPECT_EQ(web.lastResponse.body, Binary("landed"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The Location value is a bare path, so the follow-up request takes host and port from the
    // first URL. The 20 characters cover the request line with its line break.
    EXPECT_EQ(requests[1].substr(0, 20), "GET /next HTTP/1.1\r\n");
}

TEST(WebStackTest, NotFoundAndNoServerReadAsStatusDashReason) {
    HttpStubServer server;
    server.script(stubAnswer(stubResponse(404, "Not Found", "")));
    qk::util::RawHttpClient raw(120000);
    qk::util::WebClient web(&raw);
    web.requestTimeout = 2000;
    qk::util::WebApiClient api(&web, URL(toCoreString(server.url("/api"))));
    EXPECT_FALSE(api.call(Dictionary<String>(), nullptr));
    EXPECT_EQ(api.errorMessage, String(u"404-Not Found"));

    qk::util::WebApiClient nowhere(
        &web, URL(toCoreString("http://127.0.0.1:" + std::to_string(qk::test::refusedPort()) + "/api")));
    EXPECT_FALSE(nowhere.call(Dictionary<String>(), nullptr));
    EXPECT_EQ(nowhere.errorMessage, String(u"-1-"));
}

} // namespace
