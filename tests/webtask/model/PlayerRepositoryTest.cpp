#include "webtask/model/PlayerRepository.h"

#include <filesystem>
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
using webtask::Player;
using webtask::PlayerRepository;

// Any change to these values has to be made in STEVE_FILE too.
Player steve() {
    Player p;
    p.name = String(u"Steve");
    p.ip = qk::net::IpAddress(String(u"192.168.1.20"));
    p.create_time = DateTime(1700000000);
    p.login_time = DateTime(1700003600);
    p.logout_time = DateTime(1700007200);
    p.online_time = 7200;
    return p;
}

// The exact bytes a save writes: members sorted by name, tab indents, CRLF line ends and none
// after the closing brace.
const std::string STEVE_FILE =
    "{\r\n\t\"create_time\":1700000000,\r\n\t\"ip\":\"192.168.1.20\",\r\n\t\"login_time\":"
    "1700003600,\r\n\t\"logout_time\":1700007200,\r\n\t\"name\":\"Steve\",\r\n\t"
    "\"online_time\":7200\r\n}";

// Runs the shared fixture on the folder "players", which is why planted files are written under
// "players/".
class PlayerRepositoryTest : public qk::test::RepositoryFixture<PlayerRepository> {
protected:
    PlayerRepositoryTest() : RepositoryFixture("players") {}
    bool exists(const std::string& path) const { return access(path.c_str(), F_OK) == 0; }
    std::vector<std::string> names() {
        Array<String> list;
        m_store.listNames(&list);
        return qk::test::toUtf8List(list);
    }
};

TEST_F(PlayerRepositoryTest, SavedRecordHasItsMembersInKeyOrder) {
    ASSERT_TRUE(m_store.save(String(u"Steve"), steve()));
    EXPECT_EQ(Sandbox::read(file("Steve.json")), STEVE_FILE);
    // Renamed into place: no temporary file stays beside it.
    EXPECT_EQ(names(), std::vector<std::string>{"Steve"});
    // Counts every directory entry, so it also catches a leftover that listNames() would pass over
    // for its extension.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_sandbox.file("players")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(PlayerRepositoryTest, RecordSurvivesAReloadByteForByte) {
    Player original = steve();
    original.name = toCoreString("玩家_1");
    // 2^40 seconds does not fit in 32 bits, so a narrowing on the way out or in would show.
    original.online_time = 1LL << 40;
    ASSERT_TRUE(m_store.save(original.name, original));
    const std::string first = Sandbox::read(file("玩家_1.json"));
    Player loaded;
    ASSERT_TRUE(m_store.load(original.name, &loaded));
    EXPECT_EQ(loaded, original);
    ASSERT_TRUE(m_store.save(loaded.name, loaded));
    EXPECT_EQ(Sandbox::read(file("玩家_1.json")), first);
}

// An address that is no IPv4 address is stored and read back as the text
// the server printed; a dotted one as the address it is.
TEST_F(PlayerRepositoryTest, AnAddressThatIsNoIpv4IsKeptAsItsText) {
    const struct {
        const char* address;
        uint32_t ip;
        const char* text;
    } cases[] = {{"::1", 0, "::1"},
                 {"2001:db8::7", 0, "2001:db8::7"},
                 {"local", 0, "local"},
                 {"1.2.3.4", 0x01020304, ""},
                 {"0.0.0.0", 0, ""}};
    for (const auto& c : cases) {
        Player player = steve();
        player.setAddress(toCoreString(c.address));
        EXPECT_EQ(player.ip.value, c.ip) << c.address;
        EXPECT_EQ(toUtf8(player.ipText), c.text) << c.address;
        EXPECT_EQ(toUtf8(player.address()), c.address);
        ASSERT_TRUE(m_store.save(String(u"Steve"), player));
        EXPECT_NE(Sandbox::read(file("Steve.json")).find(std::string("\"ip\":\"") + c.address + "\""),
                  std::string::npos)
            << c.address;
        Player loaded;
        ASSERT_TRUE(m_store.load(String(u"Steve"), &loaded));
        EXPECT_EQ(loaded, player) << c.address;
    }
}

TEST_F(PlayerRepositoryTest, FileNameWinsOverTheNameMember) {
    // The content says "Steve" but the file is Alex.json. Loading takes the name from the file, so
    // a copied or renamed record belongs to its new name.
    m_sandbox.write("players/Alex.json", STEVE_FILE);
    Player loaded;
    ASSERT_TRUE(m_store.load(String(u"Alex"), &loaded));
    EXPECT_EQ(toUtf8(loaded.name), "Alex");
    EXPECT_EQ(loaded.online_time, 7200);
}

TEST_F(PlayerRepositoryTest, MembersAreReadByTheValueConversions) {
    // Present members of the wrong type are converted, not refused: text is read as a number up to
    // its first non-digit, 5.9 is cut to 5, true counts as 1 and an unreadable address becomes 0.
    // The leading byte order mark is skipped.
    m_sandbox.write("players/T.json",
                    "\xEF\xBB\xBF{\"create_time\": \"1700000000\", \"ip\": \"not an address\", "
                    "\"login_time\": 5.9, \"logout_time\": true, \"name\": 7, "
                    "\"online_time\": \"12abc\"}");
    Player loaded;
    ASSERT_TRUE(m_store.load(String(u"T"), &loaded));
    EXPECT_EQ(loaded.create_time.seconds(), 1700000000);
    EXPECT_EQ(loaded.ip.value, 0u);
    EXPECT_EQ(loaded.login_time.seconds(), 5);
    EXPECT_EQ(loaded.logout_time.seconds(), 1);
    EXPECT_EQ(loaded.online_time, 12);
}

// Every cut of a good record and a few malformed ones: each is skipped and
// told to the caller as unusable, never a crash, the output untouched.
TEST_F(PlayerRepositoryTest, TruncatedOrMalformedRecordsAreSkippedAndNamed) {
    std::vector<std::string> bad;
    for (size_t cut = 0; cut < STEVE_FILE.size() - 1; ++cut) {
        bad.push_back(STEVE_FILE.substr(0, cut));
    }
    bad.push_back("[1, 2]");
    bad.push_back(
        "{\"create_time\": 1, \"ip\": \"1.2.3.4\", \"login_time\": 1, \"logout_time\": 1, \"name\": \"x\"}");
    bad.push_back(
        "{\"create_time\": [1], \"ip\": \"1.2.3.4\", \"login_time\": 1, \"logout_time\": 1, \"name\": "
        "\"x\", \"online_time\": 1}");
    bad.push_back("{\"create_time\": 1, \"ip\": {}, \"login_time\": 1, \"logout_time\": 1, \"name\": \"x\", "
                  "\"online_time\": 1}");
    bad.push_back(
        "{\"create_time\": null, \"ip\": \"1.2.3.4\", \"login_time\": 1, \"logout_time\": 1, \"name\": "
        "\"x\", \"online_time\": 1}");
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(bad[i]);
        m_sandbox.write("players/Broken.json", bad[i]);
        Player out = steve();
        bool unusable = bad[i].empty();
        EXPECT_FALSE(m_store.load(String(u"Broken"), &out, &unusable));
        EXPECT_EQ(out, steve());
        // An empty file is no record at all; anything else is unusable.
        EXPECT_EQ(unusable, !bad[i].empty());
        Array<Player> all;
        Array<String> skipped;
        m_store.loadAll(&all, &skipped);
        EXPECT_EQ(all.count(), 0);
        EXPECT_EQ(qk::test::toUtf8List(skipped), bad[i].empty()
                                                     ? std::vector<std::string>{}
                                                     : std::vector<std::string>{file("Broken.json")});
    }
    // A missing file is no record either.
    bool unusable = true;
    EXPECT_FALSE(m_store.load(String(u"Missing"), nullptr, &unusable));
    EXPECT_FALSE(unusable);
    unusable = true;
    Player out;
    EXPECT_FALSE(m_store.load(String(u"Missing"), &out, &unusable));
    EXPECT_FALSE(unusable);
}

TEST_F(PlayerRepositoryTest, LoadAllSkipsWhatDoesNotLoad) {
    ASSERT_TRUE(m_store.save(String(u"a"), steve()));
    ASSERT_TRUE(m_store.save(String(u"c"), steve()));
    m_sandbox.write("players/b.json", "{\"name\": \"b\"}");
    m_sandbox.write("players/d.txt", STEVE_FILE);
    Array<Player> all;
    all.append(steve());
    Array<String> skipped;
    skipped.append(String(u"old"));
    m_store.loadAll(&all, &skipped);
    ASSERT_EQ(all.count(), 2);
    EXPECT_EQ(toUtf8(all[0].name), "a");
    EXPECT_EQ(toUtf8(all[1].name), "c");
    EXPECT_EQ(qk::test::toUtf8List(skipped), std::vector<std::string>{file("b.json")});
    m_store.loadAll(&all);
    EXPECT_EQ(all.count(), 2);
    m_store.loadAll(nullptr);
}

TEST_F(PlayerRepositoryTest, ListingTakesJsonFilesOfAnyCase) {
    m_sandbox.write("players/a.json", "{}");
    m_sandbox.write("players/b.JSON", "{}");
    m_sandbox.write("players/c.txt", "{}");
    // A file called just "json" has no extension and is left out. "d.e.json" loses only its last
    // extension, and the subfolder is not searched.
    m_sandbox.write("players/json", "{}");
    m_sandbox.write("players/d.e.json", "{}");
    m_sandbox.write("players/sub/e.json", "{}");
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "d.e"}));
    PlayerRepository missing(toCoreString(m_sandbox.file("nowhere")));
    Array<String> list;
    // A missing folder still empties the list, so a caller never sees stale names.
    list.append(String(u"old"));
    missing.listNames(&list);
    EXPECT_EQ(list.count(), 0);
    missing.listNames(nullptr);
}

// A player names himself: no name may reach a file outside the folder.
TEST_F(PlayerRepositoryTest, NamesThatCouldLeaveTheFolderAreRefused) {
    // Lies right beside the players folder, where "../outside" would lead. Its unchanged content
    // shows that no save got through, and the failed loads that nothing was read from it.
    m_sandbox.write("outside.json", STEVE_FILE);
    for (const char* name : {"../outside", "a/b", "a\\b", "..\\outside", "C:x", "sub/../../outside"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(m_store.save(toCoreString(name), steve()));
        Player out;
        EXPECT_FALSE(m_store.load(toCoreString(name), &out));
    }
    EXPECT_EQ(Sandbox::read(m_sandbox.file("outside.json")), STEVE_FILE);
    // The refusal comes before the folder is created, so a bad name leaves no trace on disk.
    EXPECT_FALSE(exists(m_sandbox.file("players")));
    Player out;
    EXPECT_FALSE(m_store.load(String(u"Steve"), nullptr));
    EXPECT_FALSE(m_store.load(String(u"Missing"), &out));
}

// A save that cannot be finished leaves the old record whole.
TEST_F(PlayerRepositoryTest, FailedSaveKeepsTheOldRecord) {
    ASSERT_TRUE(m_store.save(String(u"Steve"), steve()));
    // A directory in the place of the temporary file makes it impossible to write, so the save
    // fails before the rename could touch the old record.
    ASSERT_EQ(mkdir(file("Steve.json.tmp").c_str(), 0755), 0);
    Player changed = steve();
    changed.online_time = 1;
    EXPECT_FALSE(m_store.save(String(u"Steve"), changed));
    EXPECT_EQ(Sandbox::read(file("Steve.json")), STEVE_FILE);

    // The folder's path is a plain file here, so nothing can be created below it.
    PlayerRepository blocked(toCoreString(m_sandbox.write("plainfile", "x")));
    EXPECT_FALSE(blocked.save(String(u"Steve"), steve()));
}

} // namespace
