/*
 * Checks how a decoded JSON array becomes a list of records and how a JSON value becomes a time.
 * The list is replaced only when the value is an array; otherwise the call returns false and
 * leaves it as it was.
 */
#include "webtask/model/RecordList.h"

#include <string>

#include <gtest/gtest.h>

#include "core/JSON.h"
#include "tests/support/TestText.h"
#include "webtask/model/Forward.h"
#include "webtask/model/TunnelServer.h"

namespace {

using qk::core::Any;
using qk::core::Array;
using qk::test::toCoreString;
using webtask::RecordList;

// A decoding failure is reported without ending the test, so the caller still goes on with the
// returned value.
Any value(const std::string& json) {
    Any out;
    EXPECT_TRUE(qk::core::JSON::decode(toCoreString(json), &out)) << json;
    return out;
}

TEST(RecordListTest, OneRecordPerObjectElementInOrder) {
    Array<webtask::Forward> forwards;
    forwards.append(webtask::Forward());
    // Elements that are not objects are skipped, and the object inside the nested array is not
    // picked up, so six elements give two records. The record already in the list goes.
    ASSERT_TRUE(RecordList::fromJson(value(R"([3,{"id":1},"x",null,[{"id":9}],{"id":2}])"), &forwards));
    ASSERT_EQ(forwards.count(), 2);
    EXPECT_EQ(forwards[0].id, 1);
    EXPECT_EQ(forwards[1].id, 2);

    ASSERT_TRUE(RecordList::fromJson(value("[]"), &forwards));
    EXPECT_TRUE(forwards.isEmpty());
}

TEST(RecordListTest, AnythingButAnArrayLeavesTheListAlone) {
    // The third value is a text that merely looks like an array; it is not decoded a second time.
    for (const std::string json : {R"({"id":1})", "1", R"("[]")", "null", "true"}) {
        Array<webtask::TunnelServer> servers;
        webtask::TunnelServer kept;
        kept.id = 5;
        servers.append(kept);
        EXPECT_FALSE(RecordList::fromJson(value(json), &servers)) << json;
        ASSERT_EQ(servers.count(), 1) << json;
        EXPECT_EQ(servers[0].id, 5);
    }
    EXPECT_FALSE(RecordList::fromJson(Any(), static_cast<Array<webtask::TunnelServer>*>(nullptr)));
    // A null list gives false even for a valid array.
    EXPECT_FALSE(RecordList::fromJson(value("[]"), static_cast<Array<webtask::TunnelServer>*>(nullptr)));
}

TEST(RecordListTest, TimesFromWholeSecondsAsNumberOrText) {
    // Fractions are cut off, text may start with a space, and whatever has no number in it gives
    // 0.
    const std::vector<std::pair<std::string, long long>> cases = {
        {"1700000000", 1700000000},
        {"\"1700000000\"", 1700000000},
        {"1700000000.9", 1700000000},
        {"\" 42\"", 42},
        {"\"x\"", 0},
        {"null", 0},
        {"true", 1},
        {"[1]", 0},
        {"-5", -5},
    };
    for (const auto& [json, seconds] : cases) {
        EXPECT_EQ(RecordList::timeOf(value(json)).seconds(), seconds) << json;
    }
}

} // namespace
