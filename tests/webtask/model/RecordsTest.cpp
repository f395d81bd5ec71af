// The records of the web API filled from decoded JSON, member by member.

#include <string>

#include <gtest/gtest.h>

#include "core/Any.h"
#include "core/JSON.h"
#include "tests/support/TestText.h"
#include "webtask/model/Broadcast.h"
#include "webtask/model/Forward.h"
#include "webtask/model/TunnelServer.h"
#include "webtask/model/User.h"

namespace {

using qk::core::Any;
using qk::core::Dictionary;
using qk::test::toCoreString;
using qk::test::toUtf8;

// Decodes an object for the fromJson() calls below. A typing error in a test's JSON is reported
// here with its text, not just as a wrong field later.
Dictionary<Any> object(const std::string& json) {
    Dictionary<Any> out;
    EXPECT_TRUE(qk::core::JSON::decode(toCoreString(json), &out)) << json;
    return out;
}

TEST(TunnelServerTest, FillsEveryFieldAndConvertsOtherTypes) {
    // The unknown member "extra" is ignored, so the server may add members without breaking the
    // reader.
    const auto server = webtask::TunnelServer::fromJson(
        object(R"({"id":7,"is_active":true,"caption":"华东","domain":"t1.example","connect_host":"10.0.0.1",)"
               R"("connect_port":7000,"extra":1})"));
    EXPECT_EQ(server.id, 7);
    EXPECT_TRUE(server.is_active);
    EXPECT_EQ(toUtf8(server.caption), "华东");
    EXPECT_EQ(toUtf8(server.domain), "t1.example");
    EXPECT_EQ(toUtf8(server.connect_host), "10.0.0.1");
    EXPECT_EQ(server.connect_port, 7000);

    // Every member has an unexpected type. The id is text and above the 32-bit range, "TRUE" is
    // accepted whatever its case, and numbers and booleans turn into their text. An array has no
    // text form here, so connect_host stays empty.
    const auto converted = webtask::TunnelServer::fromJson(
        object(R"({"id":"9000000000","is_active":"TRUE","caption":12,"domain":true,"connect_host":[1],)"
               R"("connect_port":"7001"})"));
    EXPECT_EQ(converted.id, 9000000000LL);
    EXPECT_TRUE(converted.is_active);
    EXPECT_EQ(toUtf8(converted.caption), "12");
    EXPECT_EQ(toUtf8(converted.domain), "true");
    EXPECT_TRUE(converted.connect_host.isEmpty());
    EXPECT_EQ(converted.connect_port, 7001);
}

TEST(TunnelServerTest, ActiveFlagFollowsTheBooleanReader) {
    // Whole numbers are true unless 0, and text is true only when it spells "true" in any case, so
    // "1" in quotes is false. The surprising row is 1.0: it reads as false while 1 and 1.5 read as
    // true, so a change in how numbers are decoded can flip the flag.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"true", true},   {"false", false}, {"1", true},    {"0", false},       {"2", true},
        {"1.0", false},   {"1.5", true},    {"-1.5", true}, {"\"True\"", true}, {"\"yes\"", false},
        {"\"1\"", false}, {"null", false},  {"{}", false},  {"[]", false},
    };
    for (const auto& [json, active] : cases) {
        EXPECT_EQ(webtask::TunnelServer::fromJson(object("{\"is_active\":" + json + "}")).is_active, active)
            << json;
    }
}

TEST(ForwardTest, FillsElevenFieldsWithTimesAsNumbersOrText) {
    // The two times arrive in different forms, one as a number and one as text, and both must give
    // whole seconds.
    const auto forward = webtask::Forward::fromJson(object(
        R"({"id":31,"user_id":4,"tunnel_server_id":7,"tunnel_caption":"华东","tunnel_domain":"t1.example",)"
        R"("tunnel_bind_port":20001,"tunnel_key":"k3y-secret","tunnel_connect_host":"10.0.0.1",)"
        R"("tunnel_connect_port":7000,"create_time":1700000000,"update_time":"1700000060"})"));
    EXPECT_EQ(forward.id, 31);
    EXPECT_EQ(forward.user_id, 4);
    EXPECT_EQ(forward.tunnel_server_id, 7);
    EXPECT_EQ(toUtf8(forward.tunnel_caption), "华东");
    EXPECT_EQ(toUtf8(forward.tunnel_domain), "t1.example");
    EXPECT_EQ(forward.tunnel_bind_port, 20001);
    EXPECT_EQ(toUtf8(forward.tunnel_key), "k3y-secret");
    EXPECT_EQ(toUtf8(forward.tunnel_connect_host), "10.0.0.1");
    EXPECT_EQ(forward.tunnel_connect_port, 7000);
    EXPECT_EQ(forward.create_time.seconds(), 1700000000);
    EXPECT_EQ(forward.update_time.seconds(), 1700000060);
}

TEST(ForwardTest, MissingOrUnconvertibleMembersTakeEmptyValues) {
    // A bad member costs only itself: 1.9 is cut to 1, null and missing texts become empty, and
    // "soon", "x" or an object give 0. This differs from the player files, where a missing or null
    // member fails the whole record.
    const auto forward =
        webtask::Forward::fromJson(object(R"({"id":1.9,"tunnel_key":null,"create_time":{"s":1},)"
                                          R"("update_time":"soon","tunnel_connect_port":"x"})"));
    EXPECT_EQ(forward.id, 1);
    EXPECT_EQ(forward.tunnel_bind_port, 0);
    EXPECT_TRUE(forward.tunnel_key.isEmpty());
    EXPECT_TRUE(forward.tunnel_domain.isEmpty());
    EXPECT_EQ(forward.create_time.seconds(), 0);
    EXPECT_EQ(forward.update_time.seconds(), 0);
    EXPECT_EQ(forward.tunnel_connect_port, 0);
    // No members at all gives the same record as the default constructor, so the defaults must
    // equal the values used for missing members.
    EXPECT_EQ(webtask::Forward::fromJson(Dictionary<Any>()), webtask::Forward());
}

TEST(BroadcastTest, FillsTitleUrlAndColour) {
    const auto broadcast =
        webtask::Broadcast::fromJson(object(R"({"title":"新活动","url":"http://x/?a=1","color":"#ff0000"})"));
    EXPECT_EQ(toUtf8(broadcast.title), "新活动");
    EXPECT_EQ(toUtf8(broadcast.url), "http://x/?a=1");
    EXPECT_EQ(toUtf8(broadcast.color), "#ff0000");
    // A number is taken as its text, and the absent url and color do not stop the title from being
    // filled.
    EXPECT_EQ(webtask::Broadcast::fromJson(object(R"({"title":5})")).title, qk::core::String(u"5"));
}

TEST(UserTest, FillsTheFourFields) {
    // The id comes as text and the time in exponent form: 1.6e9 is 1600000000 and must arrive
    // without loss.
    const auto user =
        webtask::User::fromJson(object(R"({"id":"12","name":"demo","status":"正常","create_time":1.6e9})"));
    EXPECT_EQ(user.id, 12);
    EXPECT_EQ(toUtf8(user.name), "demo");
    EXPECT_EQ(toUtf8(user.status), "正常");
    EXPECT_EQ(user.create_time.seconds(), 1600000000);
    EXPECT_EQ(webtask::User::fromJson(Dictionary<Any>()), webtask::User());
}

} // namespace
