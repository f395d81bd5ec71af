/*
 * Checks how the API client turns a JSON envelope into success, an error code and a message, and
 * how it makes addresses unique against caching. A real WebClient sits between the API client and
 * a fake access, so forms, headers and status handling run as usual without a network. The fake
 * hands out queued answers in order and records the requests, so an answer must be queued before
 * the call that needs it. With an empty queue the call fails with status -1.
 */
#include "util/WebApiClient.h"

#include <string>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "tests/support/TestText.h"
#include "tests/util/FakeHttpAccess.h"
#include "util/WebClient.h"

namespace qk::util {

// Reaches the cache-busting address helper, which only the client itself calls.
class WebApiClientTest : public ::testing::Test {
protected:
    // Test bodies are classes derived from the fixture, and access granted to a class does not
    // pass to derived ones, so they go through this forwarder.
    static net::URL noCacheUrl(const net::URL& url) { return WebApiClient::_noCacheUrl(url); }
};

} // namespace qk::util

namespace {

using qk::core::Any;
using qk::core::Binary;
using qk::core::Dictionary;
using qk::core::String;
using qk::net::URL;
using qk::test::FakeHttpAccess;
using qk::test::toCoreBinary;
using qk::test::toUtf8;
using qk::util::WebApiClient;
using qk::util::WebApiClientTest;
using qk::util::WebClient;

// The member order matters: each object takes the address of the one before it, and destruction in
// reverse order keeps those pointers valid to the end.
struct Api {
    FakeHttpAccess access;
    WebClient web{&access};
    WebApiClient api{&web, URL(u"http://api.h/v1/api")};

    // Queues one answer and then posts a fixed form with op=login, so that the answer belongs to
    // this very call.
    bool call(const std::string& body, Dictionary<Any>* reply = nullptr, int status = 200,
              const char16_t* reason = u"OK") {
        access.answers.push_back(FakeHttpAccess::answer(status, reason, toCoreBinary(body)));
        Dictionary<String> form;
        form[String(u"op")] = String(u"login");
        return api.call(form, reply);
    }
};

TEST_F(WebApiClientTest, EnvelopeDecidesTheOutcome) {
    // The outcome is kept apart from the code because code 0 alone does not mean success: false,
    // null and a missing code also read as 0 but fail. The text "12x" yields its leading 12. A
    // number as message becomes text, while a list or object becomes empty. A leading byte order
    // mark is skipped, and anything but a JSON object gives -1.
    struct Case {
        std::string body;
        bool ok;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {R"({"code":0,"msg":"ok"})", true, 0, "ok"},
        {R"({"code":"0","msg":"ok"})", true, 0, "ok"},
        {R"({"code":101,"msg":"会话已过期"})", false, 101, "会话已过期"},
        {R"({"code":false,"msg":"no"})", false, 0, "no"},
        {R"({"code":true})", false, 1, ""},
        {R"({"code":0.0,"msg":5})", true, 0, "5"},
        {R"({"code":null,"msg":[1]})", false, 0, ""},
        {R"({"msg":"only"})", false, 0, "only"},
        {R"({})", false, 0, ""},
        {R"({"code":"12x","msg":{"a":1}})", false, 12, ""},
        {"\xEF\xBB\xBF{\"code\":0}", true, 0, ""},
        {"abc", false, -1, "Bad JSON"},
        {"[0]", false, -1, "Bad JSON"},
        {"", false, -1, "Bad JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Api api;
        EXPECT_EQ(api.call(c.body), c.ok);
        EXPECT_EQ(api.api.errorCode, c.code);
        EXPECT_EQ(toUtf8(api.api.errorMessage), c.message);
    }
}

TEST_F(WebApiClientTest, ReplyObjectIsHandedBackAlsoOnFailure) {
    Api api;
    Dictionary<Any> reply;
    // An entry from earlier use, to show that the reply is replaced and not merged.
    reply[String(u"stale")] = Any(1);
    EXPECT_FALSE(api.call(R"({"code":101,"msg":"x","data":{"id":7}})", &reply));
    EXPECT_FALSE(reply.contains(String(u"stale")));
    EXPECT_EQ(Any::toInt(reply.value(String(u"code"))), 101);
    EXPECT_TRUE(reply.contains(String(u"data")));

    // Unreadable JSON empties the reply, so the envelope of the previous call cannot be taken for
    // this one.
    EXPECT_FALSE(api.call("not json", &reply));
    EXPECT_TRUE(reply.isEmpty());
}

TEST_F(WebApiClientTest, TransportFailuresReadStatusDashReason) {
    Api api;
    // The body alone would mean success, but the 404 decides before the envelope counts.
    EXPECT_FALSE(api.call(R"({"code":0})", nullptr, 404, u"Not Found"));
    EXPECT_EQ(api.api.errorCode, -1);
    EXPECT_EQ(toUtf8(api.api.errorMessage), "404-Not Found");

    Api silent;
    Dictionary<String> form;
    EXPECT_FALSE(silent.api.call(form, nullptr)); // no answer at all
    EXPECT_EQ(silent.api.errorCode, -1);
    // Status -1, the dash and an empty reason.
    EXPECT_EQ(toUtf8(silent.api.errorMessage), "-1-");

    WebApiClient orphan(nullptr, URL(u"http://h/"));
    // Zero before the call, so the -1 afterwards was set by the call that had no client to use.
    EXPECT_EQ(orphan.errorCode, 0);
    EXPECT_FALSE(orphan.call(form, nullptr));
    EXPECT_EQ(orphan.errorCode, -1);
}

TEST_F(WebApiClientTest, EveryCallPostsTheFormToAFreshAddress) {
    Api api;
    ASSERT_TRUE(api.call(R"({"code":0})"));
    ASSERT_TRUE(api.call(R"({"code":0})"));
    ASSERT_EQ(api.access.seen.size(), 2u);
    const auto& request = api.access.seen[0].request;
    EXPECT_EQ(toUtf8(request.method), "POST");
    EXPECT_EQ(request.body, Binary("op=login"));
    const String path = request.path;
    // The key is percent-encoded like every other: "_" is %5F on the wire.
    ASSERT_EQ(path.left(12), String(u"/v1/api?%5F="));
    // The prefix "/v1/api?%5F=" is 12 characters long, so the rest is the value of the key.
    EXPECT_GT(path.substring(12, path.length()).toInt(), 0);
    // Two calls in quick succession still differ, so the value must change even when hardly any
    // time has passed.
    EXPECT_NE(api.access.seen[1].request.path, path);
}

TEST_F(WebApiClientTest, NoCacheKeyJoinsTheQueryInKeyOrder) {
    // "_" sorts before the lower-case letters.
    const URL plain = noCacheUrl(URL(u"http://h/p?a=1"));
    const std::string query = toUtf8(plain.query);
    ASSERT_EQ(query.substr(0, 4), "%5F=");
    ASSERT_EQ(query.substr(query.size() - 4), "&a=1");
    // The prefix "%5F=" and the suffix "&a=1" take 4 characters each, which leaves the size minus
    // 8 for the number.
    EXPECT_GT(std::stoll(query.substr(4, query.size() - 8)), 0);
    EXPECT_EQ(toUtf8(plain.path), "/p");
    const URL upper = noCacheUrl(URL(u"http://h/p?A=1"));
    // Upper-case letters come before the underscore in character order, so here the key goes last.
    EXPECT_EQ(toUtf8(upper.query).substr(0, 8), "A=1&%5F=");

    const URL replaced = noCacheUrl(URL(u"http://h/p?_=old&z=2"));
    const Dictionary<String> parsed = URL::parseQuery(replaced.query);
    // Two entries and not three: an existing "_" is overwritten, not doubled.
    EXPECT_EQ(parsed.count(), 2);
    EXPECT_NE(toUtf8(parsed.value(String(u"_"))), "old");
    EXPECT_EQ(toUtf8(parsed.value(String(u"z"))), "2");
}

TEST_F(WebApiClientTest, PostJsonNeedsAnOutputObject) {
    Api api;
    Dictionary<String> form;
    EXPECT_FALSE(api.api.postJson(URL(u"http://h/"), form, nullptr));
    String text;
    EXPECT_FALSE(api.api.post(URL(u"http://h/"), form, nullptr));
    // A missing output is refused before anything is sent, so the server does not act on a request
    // whose answer has nowhere to go.
    EXPECT_TRUE(api.access.seen.empty());
    api.access.answers.push_back(FakeHttpAccess::answer(200, u"OK", Binary("\xEF\xBB\xBFhi")));
    EXPECT_TRUE(api.api.post(URL(u"http://h/"), form, &text));
    // The three bytes of the byte order mark are removed from plain text answers too.
    EXPECT_EQ(toUtf8(text), "hi");
}

} // namespace
