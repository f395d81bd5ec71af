#include "webtask/model/ScheduleRepository.h"

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/RepositoryFixture.h"

namespace {

using qk::core::Array;
using qk::core::DateTime;
using qk::core::String;
using qk::test::Sandbox;
using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::Schedule;
using webtask::ScheduleRepository;

// Its name and command hold non-ASCII text and a CRLF, so one round trip covers both UTF-8 output
// and the escaping of line breaks. Each call builds a fresh value, which lets tests compare
// against backup() after passing a copy to the store.
Schedule backup() {
    Schedule s;
    s.name = toCoreString("备份");
    s.cmd = toCoreString("save-all\r\nsay 备份完成");
    s.is_enabled = true;
    s.cycle = 3600;
    s.create_time = DateTime(1700000000);
    s.execute_time = DateTime(1700003600);
    return s;
}

// The arguments are pasted in as raw JSON, so a caller picks the type as well as the value: "60"
// gives a number, "\"60\"" a string and "[\"say c\"]" an array. Text must therefore bring its own
// quotes.
std::string record(const std::string& cmd, const std::string& cycle, const std::string& enabled) {
    return "{\"cmd\": " + cmd + ", \"create_time\": 1, \"cycle\": " + cycle +
           ", \"execute_time\": 2, \"is_enabled\": " + enabled + ", \"name\": \"x\"}";
}

class ScheduleRepositoryTest : public qk::test::RepositoryFixture<ScheduleRepository> {
protected:
    // The folder name must match the "schedules/" paths that tests write by hand, or the store
    // would not find those records.
    ScheduleRepositoryTest() : RepositoryFixture("schedules") {}
};

TEST_F(ScheduleRepositoryTest, SavedRecordHasItsMembersInKeyOrderAndReloads) {
    ASSERT_TRUE(m_store.save(backup().name, backup()));
    const std::string text = Sandbox::read(file("备份.json"));
    EXPECT_EQ(
        text,
        "{\r\n\t\"cmd\":\"save-all\\r\\nsay 备份完成\",\r\n\t\"create_time\":1700000000,\r\n\t\"cycle\":"
        "3600,\r\n\t\"execute_time\":1700003600,\r\n\t\"is_enabled\":true,\r\n\t\"name\":\"备份\"\r\n}");
    Schedule loaded;
    ASSERT_TRUE(m_store.load(backup().name, &loaded));
    EXPECT_EQ(loaded, backup());
    // Saving what was loaded must give the same bytes again, so repeated load and save cycles do
    // not alter a record.
    ASSERT_TRUE(m_store.save(loaded.name, loaded));
    EXPECT_EQ(Sandbox::read(file("备份.json")), text);
}

TEST_F(ScheduleRepositoryTest, EnabledAndCycleAreReadByTheValueConversions) {
    struct Case {
        std::string cycle;
        std::string enabled;
        int expectedCycle;
        bool expectedEnabled;
    };
    // Strings count as enabled only when they spell "true" in whatever case, so "yes" is false.
    // Numbers are cut to an integer first: 0.5 becomes 0 and is false, 2.0 is true. The cycle is
    // cut likewise (61.9 gives 61), wraps to 32 bits (4294967356 is 4294967296 + 60, giving 60),
    // and is 0 for text without a number.
    const std::vector<Case> cases = {
        {"60", "\"TRUE\"", 60, true},     {"\"60\"", "\"yes\"", 60, false}, {"60", "1", 60, true},
        {"60", "0", 60, false},           {"60", "0.5", 60, false},         {"60", "2.0", 60, true},
        {"60", "false", 60, false},       {"4294967356", "true", 60, true}, {"-5", "true", -5, true},
        {"\"abc\"", "\"True\"", 0, true}, {"61.9", "true", 61, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycle + " " + c.enabled);
        m_sandbox.write("schedules/s.json", record("\"say hi\"", c.cycle, c.enabled));
        Schedule loaded;
        ASSERT_TRUE(m_store.load(String(u"s"), &loaded));
        EXPECT_EQ(loaded.cycle, c.expectedCycle);
        EXPECT_EQ(loaded.is_enabled, c.expectedEnabled);
        // The record itself says "x"; the loaded name comes from the file name s.json.
        EXPECT_EQ(toUtf8(loaded.name), "s");
    }
}

TEST_F(ScheduleRepositoryTest, RecordWithoutCommandDoesNotLoad) {
    m_sandbox.write("schedules/a.json", record("\"say a\"", "1", "true"));
    m_sandbox.write("schedules/b.json",
                    "{\"create_time\": 1, \"cycle\": 1, \"execute_time\": 2, \"is_enabled\": "
                    "true, \"name\": \"b\"}");
    m_sandbox.write("schedules/c.json", record("[\"say c\"]", "1", "true"));
    Schedule out = backup();
    bool unusable = false;
    EXPECT_FALSE(m_store.load(String(u"b"), &out, &unusable));
    EXPECT_TRUE(unusable);
    EXPECT_EQ(out, backup());
    Array<Schedule> all;
    Array<String> skipped;
    m_store.loadAll(&all, &skipped);
    ASSERT_EQ(all.count(), 1);
    EXPECT_EQ(toUtf8(all[0].cmd), "say a");
    // In listing order, which is the folder's and not the names'.
    std::vector<std::string> files = qk::test::toUtf8List(skipped);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{file("b.json"), file("c.json")}));
}

TEST_F(ScheduleRepositoryTest, NewNameIsTheFirstFreeNumber) {
    EXPECT_EQ(toUtf8(m_store.newName()), "任务-0");
    ASSERT_TRUE(m_store.save(toCoreString("任务-0"), backup()));
    ASSERT_TRUE(m_store.save(toCoreString("任务-1"), backup()));
    EXPECT_EQ(toUtf8(m_store.newName()), "任务-2");
    // A number further up does not matter: once 0 is removed, the search starts from 0 again and
    // fills that gap instead of going on after 5.
    ASSERT_TRUE(m_store.save(toCoreString("任务-5"), backup()));
    m_store.remove(toCoreString("任务-0"));
    EXPECT_EQ(toUtf8(m_store.newName()), "任务-0");
    // A folder of that name is no record, so the name is not free either.
    ASSERT_EQ(mkdir(file("任务-0.json").c_str(), 0755), 0);
    EXPECT_FALSE(m_store.exists(toCoreString("任务-0")));
    EXPECT_EQ(toUtf8(m_store.newName()), "任务-0");
}

TEST_F(ScheduleRepositoryTest, ExistsAndRemove) {
    ASSERT_TRUE(m_store.save(String(u"a"), backup()));
    EXPECT_TRUE(m_store.exists(String(u"a")));
    EXPECT_FALSE(m_store.exists(String(u"b")));
    // A read-only record must still go away when it is removed.
    ASSERT_EQ(chmod(file("a.json").c_str(), 0400), 0);
    m_store.remove(String(u"a"));
    EXPECT_FALSE(m_store.exists(String(u"a")));
    // Removing a name that is already gone must pass without an error.
    m_store.remove(String(u"a"));
}

// The schedule dialog's name is typed by the user: it follows the player
// store's rule, so no schedule reaches a file outside its folder.
TEST_F(ScheduleRepositoryTest, NamesThatCouldLeaveTheFolderAreRefused) {
    // Lies beside the schedules folder, exactly where "../victim" would lead, so a save or remove
    // that got through would change or delete it.
    m_sandbox.write("victim.json", "keep");
    for (const char* name : {"../victim", "a/b", "a\\b", "C:victim"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(m_store.save(toCoreString(name), backup()));
        Schedule out;
        EXPECT_FALSE(m_store.load(toCoreString(name), &out));
        EXPECT_FALSE(m_store.exists(toCoreString(name)));
        m_store.remove(toCoreString(name));
    }
    EXPECT_EQ(Sandbox::read(m_sandbox.file("victim.json")), "keep");
}

} // namespace
