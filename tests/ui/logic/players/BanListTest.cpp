/*
 * Checks ban lists kept as text files of wildcard rules, and the kick message built from two of
 * them. Cases write a file into the test's sandbox folder, build a BanList on its path, and
 * compare what it reads, matches or writes back. Reading trims the rules but keeps their letter
 * case, while matching lower-cases the candidate, so a rule stored with capitals cannot match
 * until it is saved again through the dialog text. BanRules joins a name list and an address list
 * and returns an empty text when neither applies.
 */
#include "ui/logic/players/BanList.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "ui/logic/players/BanRules.h"

namespace {

using qk::core::String;
using qk::test::toCoreString;
using qk::test::toUtf8;
using qk::test::toUtf8List;

class BanListTest : public qk::test::SandboxTest {
protected:
    // The file need not exist: a list on a missing path has no rules and matches nothing, and
    // adding to it creates the file.
    BanList list(const std::string& name) { return BanList(toCoreString(m_sandbox.file(name))); }
};

TEST_F(BanListTest, RulesAreTrimmedLinesOfTheFile) {
    struct Case {
        std::string bytes;
        std::vector<std::string> rules;
    };
    // A line break at the end yields one more, empty rule, so "a\n" gives "a" and "". An empty
    // file gives no rule at all, not one empty rule.
    const std::vector<Case> cases = {
        {"", {}},
        {"abc\r\n\r\ndef", {"abc", "", "def"}},
        {"a\n", {"a", ""}},
        {"  grief*  \n\t1.2.*.*\r", {"grief*", "1.2.*.*"}},
        // A byte-order mark is skipped.
        {"\xEF\xBB\xBFsteve\n", {"steve", ""}},
        {"名字\n", {"名字", ""}},
    };
    for (const Case& c : cases) {
        m_sandbox.write("list.txt", c.bytes);
        EXPECT_EQ(toUtf8List(list("list.txt").rules()), c.rules) << c.bytes;
    }
    EXPECT_TRUE(list("missing.txt").rules().isEmpty());
}

TEST_F(BanListTest, MatchingLowerCasesTheCandidateOnly) {
    // "Grief*" stands before "grief*" on purpose. The candidate "GrieferX" becomes "grieferx",
    // passes over the capital G and is reported with the later rule "grief*".
    m_sandbox.write("names.txt", "abc\r\n\r\nGrief*\r\ngrief*\ntest?\n101.1.*.*");
    const BanList names = list("names.txt");
    struct Case {
        std::string candidate;
        bool banned;
        std::string rule;
    };
    const std::vector<Case> cases = {
        {"GrieferX", true, "grief*"},
        {"grief", true, "grief*"},
        {"abc", true, "abc"},
        {"ABC", true, "abc"},
        {"abcd", false, ""},
        {"test1", true, "test?"},
        {"test", false, ""},
        {"test12", false, ""},
        {"101.1.2.3", true, "101.1.*.*"},
        {"101.10.2.3", false, ""},
        // Only an empty candidate matches the empty rule.
        {"", true, ""},
    };
    for (const Case& c : cases) {
        // The preset text shows that match leaves the output alone when no rule applies; for the
        // empty candidate it is overwritten with the empty rule.
        String rule(u"unchanged");
        EXPECT_EQ(names.match(toCoreString(c.candidate), &rule), c.banned) << c.candidate;
        EXPECT_EQ(toUtf8(rule), c.banned ? c.rule : "unchanged") << c.candidate;
    }
    // A caller that needs just the answer may pass null for the rule.
    EXPECT_TRUE(names.match(toCoreString("griefer"), nullptr));
    EXPECT_FALSE(list("missing.txt").match(toCoreString("x"), nullptr));
}

TEST_F(BanListTest, AddingAppendsOnceInLowerCase) {
    struct Case {
        std::string before;
        std::string value;
        BanList::AddResult result;
        std::string after;
    };
    // An added value is lower-cased and the file is rewritten from the trimmed rules, joined by
    // "\n". So "a\n" holds "a" and "", and adding "Steve" gives "a\n\nsteve". The stored "STEVE"
    // does not count as listed, because the value is compared as "steve". An already listed value
    // leaves the file's bytes alone, "\r\n" included.
    const std::vector<Case> cases = {
        {"a\n", "Steve", BanList::AddResult::ADDED, "a\n\nsteve"},
        {"", "steve", BanList::AddResult::ADDED, "steve"},
        {"steve\r\nalex", "steve", BanList::AddResult::ALREADY_LISTED, "steve\r\nalex"},
        {"  STEVE  \nx", "STEVE", BanList::AddResult::ADDED, "STEVE\nx\nsteve"},
        {"x\r\ny", "z", BanList::AddResult::ADDED, "x\ny\nz"},
    };
    for (const Case& c : cases) {
        m_sandbox.write("list.txt", c.before);
        EXPECT_EQ(list("list.txt").add(toCoreString(c.value)), c.result) << c.before;
        EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("list.txt")), c.after) << c.before;
    }
    EXPECT_EQ(list("new.txt").add(toCoreString("1.2.*.*")), BanList::AddResult::ADDED);
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("new.txt")), "1.2.*.*");
    EXPECT_EQ(list("no/such/folder/x.txt").add(toCoreString("a")), BanList::AddResult::WRITE_FAILED);
}

TEST_F(BanListTest, TheDialogTextIsSavedLowerCasedAndOtherwiseAsTyped) {
    // This one object is built before the file is written, yet text() returns what saveText
    // stored.
    const BanList names = list("names.txt");
    ASSERT_TRUE(names.saveText(toCoreString("Test*\n")));
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("names.txt")), "test*\n");
    ASSERT_TRUE(names.saveText(toCoreString("  A \n\nB名字")));
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("names.txt")), "  a \n\nb名字");
    EXPECT_EQ(toUtf8(names.text()), "  a \n\nb名字");
    EXPECT_TRUE(list("missing.txt").text().isEmpty());
}

TEST_F(BanListTest, IpRange) {
    // The first two parts are kept and the rest become stars. With no second part its place stays
    // empty, hence "12..*.*".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"101.1.2.3", "101.1.*.*"},
        {"1.2.3.4", "1.2.*.*"},
        {"0.0.0.0", "0.0.*.*"},
        {"12", "12..*.*"},
    };
    for (const auto& [ip, range] : cases) {
        EXPECT_EQ(toUtf8(BanList::ipRange(toCoreString(ip))), range) << ip;
    }
}

// A name rule is tried before an address rule, and only one reason comes.
TEST_F(BanListTest, KickReasonPrefersTheNameRule) {
    m_sandbox.write("players.txt", "grief*\n");
    m_sandbox.write("ips.txt", "6.6.*.*\n");
    const BanRules rules(toCoreString(m_sandbox.file("players.txt")),
                         toCoreString(m_sandbox.file("ips.txt")));
    // Both lists match here, and the message names the player rule, with the player's name in its
    // original capitals.
    EXPECT_EQ(toUtf8(rules.kickReason(toCoreString("GrieferX"), toCoreString("6.6.6.6"))),
              "该名字(GrieferX)在封禁规则(grief*)中，踢出对应玩家: GrieferX");
    EXPECT_EQ(toUtf8(rules.kickReason(toCoreString("Steve"), toCoreString("6.6.1.2"))),
              "该IP(6.6.1.2)在封禁规则(6.6.*.*)中，踢出对应玩家: Steve");
    EXPECT_TRUE(rules.kickReason(toCoreString("Steve"), toCoreString("1.2.3.4")).isEmpty());
}

} // namespace
