// The account web-API client against the Python stand-in service.

#include "webtask/service/ApiClient.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/Array.h"
#include "core/Dictionary.h"
#include "net/URL.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/ApiStandIn.h"
#include "tests/webtask/support/VersionCases.h"

namespace {

using qk::core::Array;
using qk::core::Dictionary;
using qk::core::String;
using qk::test::ApiRequest;
using qk::test::ApiStandIn;
using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::ApiClient;

// Set on the client by the fixture and compared unchanged with the "sign" member of the recorded
// forms.
constexpr char SIGN[] = "0123456789abcdef0123456789abcdef";

// Gives each test its own local service and a client pointed at it. m_api has to stay declared
// before m_client, because members are built in declaration order and the client's URL is made
// from m_api.host().
class ApiClientTest : public ::testing::Test {
protected:
    ApiClientTest() : m_client(qk::net::URL(toCoreString("http://" + m_api.host() + "/user_api/"))) {
        m_client.setSign(toCoreString(SIGN));
    }

    // A failed ASSERT leaves only this helper, not the test that called it; the test then runs on
    // without a session and its later checks fail too.
    void login() {
        ASSERT_TRUE(m_client.login(toCoreString(ApiStandIn::DEMO_NAME),
                                   toCoreString(ApiStandIn::DEMO_PASSWORD), nullptr))
            << toUtf8(m_client.errorMessage());
    }

    ApiStandIn m_api;
    ApiClient m_client;
};

// Every call of the client with the "do" it sends, the members beyond
// "do", "session_id", "sign" and "version" it adds, and whether it reports
// success.
struct Call {
    std::string action;
    std::function<bool(ApiClient&)> run;
    std::map<std::string, std::string> extra;
};

// Output pointers are null throughout, so the table also shows that each of these calls accepts a
// caller who wants no result. The forward id 9000000001 does not fit in 32 bits and would arrive
// changed if it were narrowed on the way. ping returns milliseconds, hence the >= 0 that turns its
// result into success or failure.
std::vector<Call> sessionCalls() {
    return {
        {"logout",
         [](ApiClient& c) {
             // logout returns nothing, so this entry reports success in every case; tests that
             // look at the result have to leave it out.
             c.logout();
             return true;
         },
         {}},
        {"load_config", [](ApiClient& c) { return c.loadConfig(nullptr); }, {}},
        {"load_broadcasts", [](ApiClient& c) { return c.loadBroadcasts(nullptr); }, {}},
        {"enum_tunnel_servers", [](ApiClient& c) { return c.enumTunnelServers(nullptr); }, {}},
        {"query_current_user", [](ApiClient& c) { return c.queryCurrentUser(nullptr); }, {}},
        {"create_forward",
         [](ApiClient& c) { return c.createForward(1, nullptr); },
         {{"tunnel_server_id", "1"}}},
        {"enum_forwards", [](ApiClient& c) { return c.enumForwards(nullptr); }, {}},
        {"remove_forward",
         [](ApiClient& c) { return c.removeForward(9000000001LL); },
         {{"forward_id", "9000000001"}}},
        {"ping", [](ApiClient& c) { return c.ping(toCoreString("调试")) >= 0; }, {{"debug", "调试"}}},
        {"submit_error_report",
         [](ApiClient& c) { return c.submitErrorReport(toCoreString("报告 1")); },
         {{"report", "报告 1"}}},
    };
}

TEST_F(ApiClientTest, LoginPostsTheFormAndStartsTheSession) {
    String url(u"unchanged");
    ASSERT_TRUE(
        m_client.login(toCoreString(ApiStandIn::DEMO_NAME), toCoreString(ApiStandIn::DEMO_PASSWORD), &url));
    EXPECT_EQ(toUtf8(m_client.sessionId()).size(), 32u);
    EXPECT_TRUE(url.isEmpty());
    EXPECT_EQ(m_client.errorCode(), 0);
    EXPECT_EQ(toUtf8(m_client.errorMessage()), "登录成功");

    const ApiRequest request = m_api.last();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target.rfind("/user_api/?%5F=", 0), 0u) << request.target;
    EXPECT_EQ(request.form, (std::map<std::string, std::string>{{"do", "login"},
                                                                {"name", "demo"},
                                                                {"pwd", "***"},
                                                                {"sign", SIGN},
                                                                {"version", qk::test::currentVersion()}}));
    EXPECT_EQ(request.header("content-type"), "application/x-www-form-urlencoded; charset=UTF-8");
    EXPECT_EQ(m_api.sessions(), 1);
}

TEST_F(ApiClientTest, WrongPasswordKeepsTheServersMessageAndStillGivesTheUrl) {
    // The service hands this URL out with refused logins as well, and the client must pass it on
    // in both cases.
    m_api.set("login_url", R"("http://site.test/notice")");
    String url;
    EXPECT_FALSE(m_client.login(toCoreString("demo"), toCoreString("wrong"), &url));
    EXPECT_EQ(m_client.errorCode(), 1);
    EXPECT_EQ(toUtf8(m_client.errorMessage()), "用户名或密码错误");
    EXPECT_EQ(toUtf8(url), "http://site.test/notice");
    EXPECT_TRUE(m_client.sessionId().isEmpty());

    ASSERT_TRUE(m_client.login(toCoreString("demo"), toCoreString("demo123"), &url));
    EXPECT_EQ(toUtf8(url), "http://site.test/notice");
}

TEST_F(ApiClientTest, EveryCallSendsSignVersionAndSession) {
    login();
    const std::string session = toUtf8(m_client.sessionId());
    m_api.set("tunnel_servers", R"([{"id":1,"caption":"a"}])");
    for (const Call& call : sessionCalls()) {
        if (call.action == "logout") {
            continue;
        }
        call.run(m_client);
        std::map<std::string, std::string> expected = call.extra;
        expected["do"] = call.action;
        expected["session_id"] = session;
        expected["sign"] = SIGN;
        expected["version"] = qk::test::currentVersion();
        EXPECT_EQ(m_api.last().form, expected) << call.action;
    }
}

TEST_F(ApiClientTest, WithoutASessionCallsSendAnEmptySessionIdAndLogoutSendsNothing) {
    ASSERT_TRUE(m_client.loadConfig(nullptr));
    // has() and get() are both checked because the member must be sent with an empty value, not
    // left out.
    const ApiRequest request = m_api.last();
    EXPECT_TRUE(request.has("session_id"));
    EXPECT_EQ(request.get("session_id"), "");

    // Without a session there is nothing to end on the server, so the request count must stand
    // still.
    const int before = m_api.count();
    m_client.logout();
    EXPECT_EQ(m_api.count(), before);
}

TEST_F(ApiClientTest, LogoutDropsTheSessionWhateverTheAnswer) {
    // The first round has logout accepted, the second refused with code 5. Each round needs its
    // own login, since the client forgets the session either way.
    for (bool refused : {false, true}) {
        login();
        const std::string session = toUtf8(m_client.sessionId());
        if (refused) {
            m_api.fail("logout", 5, "busy");
        }
        m_client.logout();
        EXPECT_TRUE(m_client.sessionId().isEmpty()) << refused;
        EXPECT_EQ(m_api.last().get("do"), "logout");
        // The old id must still be in the request, so the client may clear its session only after
        // the form has been built.
        EXPECT_EQ(m_api.last().get("session_id"), session);
    }
}

TEST_F(ApiClientTest, CodeOneHundredAndOneEndsTheSessionOnEveryCall) {
    for (const Call& call : sessionCalls()) {
        // A new login in each round, because the call before it has just ended the session.
        login();
        m_api.expire(call.action);
        // The call stands on the left of && on purpose: it has to run for logout too, whose result
        // is then ignored. With the operands swapped, logout would be skipped and the next check
        // would find the session still set.
        EXPECT_FALSE(call.run(m_client) && call.action != "logout") << call.action;
        EXPECT_TRUE(m_client.sessionId().isEmpty()) << call.action;
        if (call.action != "logout") {
            EXPECT_EQ(m_client.errorCode(), ApiStandIn::SESSION_EXPIRED) << call.action;
        }
    }
}

TEST_F(ApiClientTest, OtherRefusalsKeepTheSessionAndReportCodeAndMessage) {
    // One login serves the whole loop, since an ordinary refusal must not end the session; if one
    // did, the isEmpty() check of that round would fail.
    login();
    for (const Call& call : sessionCalls()) {
        if (call.action == "logout") {
            continue;
        }
        m_api.fail(call.action, 7, "拒绝 " + call.action);
        EXPECT_FALSE(call.run(m_client)) << call.action;
        EXPECT_EQ(m_client.errorCode(), 7) << call.action;
        EXPECT_EQ(toUtf8(m_client.errorMessage()), "拒绝 " + call.action);
        EXPECT_FALSE(m_client.sessionId().isEmpty()) << call.action;
    }
}

TEST_F(ApiClientTest, RecordsAreFilledFromTheReplies) {
    login();
    // The bare 2 is not an object and is skipped, giving two records out of three elements.
    // Members missing from the last one come out as empty strings.
    m_api.set("broadcasts", R"([{"title":"一","url":"http://a","color":"#fff"},2,{"title":"二"}])");
    Array<webtask::Broadcast> broadcasts;
    ASSERT_TRUE(m_client.loadBroadcasts(&broadcasts));
    ASSERT_EQ(broadcasts.count(), 2);
    EXPECT_EQ(toUtf8(broadcasts[0].title), "一");
    EXPECT_EQ(toUtf8(broadcasts[0].color), "#fff");
    EXPECT_EQ(toUtf8(broadcasts[1].title), "二");
    EXPECT_TRUE(broadcasts[1].url.isEmpty());

    // Types are mixed on purpose: is_active arrives as the number 1 and connect_port as text, and
    // they must be read as true and 7000.
    m_api.set("tunnel_servers", R"([{"id":5,"is_active":1,"caption":"线路","domain":"d.test",)"
                                R"("connect_host":"127.0.0.1","connect_port":"7000"}])");
    Array<webtask::TunnelServer> servers;
    ASSERT_TRUE(m_client.enumTunnelServers(&servers));
    ASSERT_EQ(servers.count(), 1);
    EXPECT_EQ(servers[0].id, 5);
    EXPECT_TRUE(servers[0].is_active);
    EXPECT_EQ(servers[0].connect_port, 7000);

    webtask::Forward created;
    ASSERT_TRUE(m_client.createForward(5, &created));
    EXPECT_EQ(m_api.last().get("tunnel_server_id"), "5");
    // The new forward carries the domain, host and port of the server it was created on, matching
    // the values set for server 5 above.
    EXPECT_EQ(created.tunnel_server_id, 5);
    EXPECT_EQ(toUtf8(created.tunnel_domain), "d.test");
    EXPECT_EQ(toUtf8(created.tunnel_connect_host), "127.0.0.1");
    EXPECT_EQ(created.tunnel_connect_port, 7000);
    EXPECT_EQ(toUtf8(created.tunnel_key).size(), 32u);
    // The creation time differs from run to run, so only a lower bound is checked.
    EXPECT_GT(created.create_time.seconds(), 1600000000);

    Array<webtask::Forward> forwards;
    ASSERT_TRUE(m_client.enumForwards(&forwards));
    ASSERT_EQ(forwards.count(), 1);
    // The same forward must read alike from the create_forward reply and from the list.
    EXPECT_EQ(forwards[0], created);
    ASSERT_TRUE(m_client.removeForward(created.id));
    EXPECT_EQ(m_api.last().get("forward_id"), std::to_string(created.id));
    // The array still holds the forward from the previous call, so this also shows that an empty
    // list in the reply clears it.
    ASSERT_TRUE(m_client.enumForwards(&forwards));
    EXPECT_TRUE(forwards.isEmpty());
    // Removing the same id a second time is refused, and the client passes that on as false.
    EXPECT_FALSE(m_client.removeForward(created.id));

    m_api.set("user", R"({"status":"VIP","create_time":"1700000100"})");
    webtask::User user;
    ASSERT_TRUE(m_client.queryCurrentUser(&user));
    EXPECT_EQ(toUtf8(user.name), "demo");
    EXPECT_EQ(toUtf8(user.status), "VIP");
    EXPECT_EQ(user.create_time.seconds(), 1700000100);

    // Values of several JSON types are turned into text: 2 becomes "2" and true becomes "true". An
    // object gives an empty string and null keeps its key, so all five keys are present. The entry
    // set beforehand must vanish, as a successful load replaces the dictionary.
    m_api.set("config", R"({"b":2,"a":"x","c":true,"d":{"e":1},"f":null})");
    Dictionary<String> config;
    config[String(u"old")] = String(u"gone");
    ASSERT_TRUE(m_client.loadConfig(&config));
    ASSERT_EQ(config.count(), 5);
    EXPECT_EQ(toUtf8(config.value(String(u"a"))), "x");
    EXPECT_EQ(toUtf8(config.value(String(u"b"))), "2");
    EXPECT_EQ(toUtf8(config.value(String(u"c"))), "true");
    EXPECT_TRUE(config.value(String(u"d")).isEmpty());
    EXPECT_TRUE(config.contains(String(u"f")));
    EXPECT_FALSE(config.contains(String(u"old")));
}

TEST_F(ApiClientTest, AForwardWithMissingMembersAndTextTimes) {
    login();
    // The number 7 and the text "x" are skipped. What is left out of a record reads as 0 or empty,
    // and a creation time given as text is read like a number.
    m_api.merge("enum_forwards",
                R"("forwards":[7,{"id":3,"tunnel_key":"abcdefgh","create_time":"1700000000"},"x",{"id":4}])");
    Array<webtask::Forward> forwards;
    ASSERT_TRUE(m_client.enumForwards(&forwards));
    ASSERT_EQ(forwards.count(), 2);
    EXPECT_EQ(forwards[0].id, 3);
    EXPECT_EQ(forwards[0].tunnel_bind_port, 0);
    EXPECT_EQ(forwards[0].create_time.seconds(), 1700000000);
    EXPECT_EQ(forwards[1].id, 4);
    EXPECT_TRUE(forwards[1].tunnel_key.isEmpty());
}

TEST_F(ApiClientTest, AMissingOrWronglyTypedMemberFailsWithTheRepliesCodeAndLeavesOutputs) {
    login();
    struct Case {
        std::string action;
        std::string members;
    };
    // Each reply reports success but holds its member with the wrong JSON type, including null for
    // a list and a string that looks like property text.
    const std::vector<Case> cases = {
        {"load_config", R"("config":["a"])"},           {"load_config", R"("config":"a{1}")"},
        {"load_broadcasts", R"("broadcasts":{})"},      {"enum_tunnel_servers", R"("tunnel_servers":{})"},
        {"query_current_user", R"("user":[{"id":1}])"}, {"create_forward", R"("forward":"f")"},
        {"enum_forwards", R"("forwards":3)"},           {"enum_forwards", R"("forwards":null)"},
    };
    for (const Case& c : cases) {
        // All outputs start with a recognisable content, one element or an id of -1, so that any
        // write by the failing call shows. Those the current action does not use simply stay as
        // they are.
        Dictionary<String> config;
        config[String(u"kept")] = String(u"1");
        Array<webtask::Broadcast> broadcasts;
        broadcasts.resize(1);
        Array<webtask::TunnelServer> servers;
        servers.resize(1);
        Array<webtask::Forward> forwards;
        forwards.resize(1);
        webtask::User user;
        user.id = -1;
        webtask::Forward forward;
        forward.id = -1;
        m_api.merge(c.action, c.members);
        bool ok = true;
        if (c.action == "load_config") {
            ok = m_client.loadConfig(&config);
        } else if (c.action == "load_broadcasts") {
            ok = m_client.loadBroadcasts(&broadcasts);
        } else if (c.action == "enum_tunnel_servers") {
            ok = m_client.enumTunnelServers(&servers);
        } else if (c.action == "query_current_user") {
            ok = m_client.queryCurrentUser(&user);
        } else if (c.action == "create_forward") {
            ok = m_client.createForward(1, &forward);
        } else {
            ok = m_client.enumForwards(&forwards);
        }
        EXPECT_FALSE(ok) << c.members;
        // The service did answer with success, so code and message stay those of the reply. A
        // caller must therefore go by the returned bool; errorCode() == 0 alone does not prove
        // that data arrived.
        EXPECT_EQ(m_client.errorCode(), 0) << c.members;
        EXPECT_EQ(toUtf8(m_client.errorMessage()), "ok") << c.members;
        EXPECT_EQ(config.count(), 1);
        EXPECT_EQ(broadcasts.count(), 1);
        EXPECT_EQ(servers.count(), 1);
        EXPECT_EQ(forwards.count(), 1);
        EXPECT_EQ(user.id, -1);
        EXPECT_EQ(forward.id, -1);
    }
    // A success reply without the member at all.
    m_api.script("enum_tunnel_servers", R"({"kind":"reply","body":{"code":"0","msg":"fine"}})");
    Array<webtask::TunnelServer> servers;
    servers.resize(2);
    EXPECT_FALSE(m_client.enumTunnelServers(&servers));
    EXPECT_EQ(m_client.errorCode(), 0);
    EXPECT_EQ(toUtf8(m_client.errorMessage()), "fine");
    EXPECT_EQ(servers.count(), 2);
}

TEST_F(ApiClientTest, TransportFailuresReadAsMinusOneWithTheirText) {
    struct Case {
        std::function<void(ApiStandIn&)> script;
        std::string message;
    };
    // An HTTP error gives "status-reason", even when the body is valid JSON as in the 500 case. A
    // body that is no JSON object, such as "[1,2]", gives "Bad JSON". A connection closed without
    // an answer has status -1 and no reason, hence "-1-".
    const std::vector<Case> cases = {
        {[](ApiStandIn& api) { api.raw("load_broadcasts", 404, "Not Found", "nothing here"); },
         "404-Not Found"},
        {[](ApiStandIn& api) { api.raw("load_broadcasts", 200, "OK", "<html>busy</html>"); }, "Bad JSON"},
        {[](ApiStandIn& api) { api.raw("load_broadcasts", 200, "OK", "[1,2]"); }, "Bad JSON"},
        {[](ApiStandIn& api) { api.raw("load_broadcasts", 500, "Internal Server Error", "{}"); },
         "500-Internal Server Error"},
        {[](ApiStandIn& api) { api.script("load_broadcasts", R"({"kind":"close"})"); }, "-1-"},
    };
    for (const Case& c : cases) {
        c.script(m_api);
        Array<webtask::Broadcast> broadcasts;
        // Three elements beforehand show that a failed call leaves the list alone.
        broadcasts.resize(3);
        EXPECT_FALSE(m_client.loadBroadcasts(&broadcasts)) << c.message;
        EXPECT_EQ(m_client.errorCode(), -1) << c.message;
        EXPECT_EQ(toUtf8(m_client.errorMessage()), c.message);
        EXPECT_EQ(broadcasts.count(), 3);
        // The next call works again.
        EXPECT_TRUE(m_client.loadBroadcasts(&broadcasts)) << c.message;
    }

    // Nothing listens on this port, so no connection comes about at all; it must read the same as
    // a connection closed before the answer.
    ApiClient nowhere(qk::net::URL(
        toCoreString("http://127.0.0.1:" + std::to_string(qk::test::refusedPort()) + "/user_api/")));
    EXPECT_FALSE(nowhere.loadConfig(nullptr));
    EXPECT_EQ(nowhere.errorCode(), -1);
    EXPECT_EQ(toUtf8(nowhere.errorMessage()), "-1-");
}

TEST_F(ApiClientTest, CallsShareOneKeptConnection) {
    login();
    ASSERT_TRUE(m_client.loadConfig(nullptr));
    ASSERT_TRUE(m_client.enumForwards(nullptr));
    const std::vector<ApiRequest> requests = m_api.requests();
    ASSERT_EQ(requests.size(), 3u);
    // Equal connection numbers mean that the login's connection was kept open and used again by
    // both later calls.
    EXPECT_EQ(requests[1].conn, requests[0].conn);
    EXPECT_EQ(requests[2].conn, requests[0].conn);
}

TEST_F(ApiClientTest, ASlowAnswerWithinTheTimeOutStillCounts) {
    m_api.slow("load_config", 500);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_client.loadConfig(nullptr));
    // The bound lies 50 ms below the delay to allow for timer inaccuracy; it proves that the
    // client really waited for the late answer.
    EXPECT_GE(qk::test::msSince(start), 450);
}

TEST_F(ApiClientTest, AnAnswerPastSevenSecondsFails) {
    m_api.slow("load_broadcasts", ApiClient::CALL_TIMEOUT_MS + 10000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_client.loadBroadcasts(nullptr));
    const long long elapsed = qk::test::msSince(start);
    // Ended by the seven seconds, with a loaded machine's margin, far before
    // the answer.
    EXPECT_GE(elapsed, ApiClient::CALL_TIMEOUT_MS - 100);
    EXPECT_LT(elapsed, ApiClient::CALL_TIMEOUT_MS + 4000);
    EXPECT_EQ(m_client.errorCode(), -1);
}

TEST_F(ApiClientTest, PingGivesTheRoundTripAndMinusOneAfterThreeSeconds) {
    m_api.slow("ping", 300);
    const int ms = m_client.ping(String());
    EXPECT_GE(ms, 280);
    EXPECT_LT(ms, ApiClient::PING_TIMEOUT_MS);

    m_api.slow("ping", ApiClient::PING_TIMEOUT_MS + 10000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_client.ping(String()), -1);
    // Ended by the three seconds, with a loaded machine's margin.
    EXPECT_LT(qk::test::msSince(start), ApiClient::PING_TIMEOUT_MS + 4000);
}

TEST_F(ApiClientTest, CallsFromTwoThreadsTakeTurnsInsteadOfFailing) {
    login();
    // Six delays for the six calls made below, three from each thread; "*" applies them whichever
    // action comes next. Each call thus lasts long enough for the two threads to meet.
    for (int i = 0; i < 6; ++i) {
        m_api.slow("*", 100);
    }
    // Each thread writes only its own element, so no lock is needed; the values are read after
    // both threads have been joined.
    std::vector<int> failures(2, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([this, t, &failures] {
            for (int i = 0; i < 3; ++i) {
                Array<webtask::Forward> forwards;
                const bool ok = t == 0 ? m_client.enumForwards(&forwards) : m_client.loadConfig(nullptr);
                failures[t] += ok ? 0 : 1;
                (void)m_client.sessionId();
                (void)m_client.errorMessage();
            }
        });
    }
    // The session and the last error stay readable while calls run.
    for (int i = 0; i < 50; ++i) {
        // 50 rounds of 5 ms keep this loop going for at least 250 ms, while the threads' delayed
        // calls are under way.
        EXPECT_FALSE(m_client.sessionId().isEmpty());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures, (std::vector<int>{0, 0}));
    // One login plus two times three calls: nothing was dropped or sent twice.
    EXPECT_EQ(m_api.count(), 7);
}

} // namespace
