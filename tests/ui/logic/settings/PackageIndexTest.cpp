/*
 * Checks how a flat list of package names of the form "[category]name" is filtered, grouped and
 * turned into rows. Unsafe entries are removed in place, categories are derived from the text in
 * brackets, and a category then selects its full entries. Rows pair a name with an answer from a
 * callback, so these tests need neither a download folder nor a network.
 */
#include "ui/logic/settings/PackageIndex.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

namespace {

using qk::core::Array;
using qk::core::String;
using qk::test::toCoreString;
using qk::test::toUtf8;
using qk::test::toUtf8List;

// Turns UTF-16 literals into the core array type, keeping order and duplicates, since several
// tests depend on both.
Array<String> list(const std::vector<std::u16string>& items) {
    Array<String> out;
    for (const auto& item : items) {
        out.append(String(item));
    }
    return out;
}

// Refused are the cases with "..", either slash, and units such as 0x1F and 0x7F. Single dots
// pass, even two with a space between, and so does 0x80, just above the refused range.
TEST(PackageIndexTest, EntriesThatCouldLeaveThePackagesFolderOrHoldControlUnitsAreDropped) {
    const struct {
        std::u16string entry;
        bool safe;
    } cases[] = {
        {u"[原版]1.7.10", true},
        {u"[插件]x", true},
        {u"", true},
        {u"[a]b.c", true},
        {u"[a]b. .c", true},
        {u"[a]..", false},
        {u"[a]../../etc/x", false},
        {u"[a]x/y", false},
        {u"[a]x\\y", false},
        {u"..", false},
        {u"[a]x\ty", false},
        {u"[a]x\ry", false},
        {u"[a]x\ny", false},
        {u"[a]x\x7Fy", false},
        {u"[a]x\x1Fy", false},
        {std::u16string(u"[a]x\0y", 6), false},
        {u"[a]x\x80y", true},
    };
    Array<String> entries;
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        // The table gives the NUL case its length, 6 units, by hand. Built from the pointer alone
        // it would end at the NUL as "[a]x", which holds nothing to refuse.
        const String entry(c.entry);
        EXPECT_EQ(PackageIndex::isSafeEntry(entry), c.safe) << toUtf8(entry);
        entries.append(entry);
        if (c.safe) {
            expected.push_back(toUtf8(entry));
        }
    }
    // The list is edited in place, and the survivors must keep their order, the empty entry
    // included.
    PackageIndex::keepSafe(&entries);
    EXPECT_EQ(toUtf8List(entries), expected);
    // A null list has to be accepted; returning from the call is the whole check.
    PackageIndex::keepSafe(nullptr);
}

TEST(PackageIndexTest, CategoriesComeInOrderOfFirstAppearanceFromEntriesThatBeginWithABracket) {
    const Array<String> entries = list({u"[原版]1.7.10", u"[插件]x", u"[原版]1.8", u"", u"no-bracket",
                                        u"x[中间]y", u"[插件]y", u"[模组]z", u"[未完", u"[原版 ]q"});
    // "x[中间]y" adds no category because its bracket is not first. An unclosed "[未完" takes the rest
    // of the text, and "原版 " with its trailing space stays apart from "原版".
    EXPECT_EQ(toUtf8List(PackageIndex::categories(entries)),
              (std::vector<std::string>{"原版", "插件", "模组", "未完", "原版 "}));
    EXPECT_EQ(toUtf8List(PackageIndex::entriesIn(entries, toCoreString("原版"))),
              (std::vector<std::string>{"[原版]1.7.10", "[原版]1.8"}));
    // The category of an entry is the text after its first "[", wherever it stands.
    EXPECT_EQ(toUtf8List(PackageIndex::entriesIn(entries, toCoreString("中间"))),
              (std::vector<std::string>{"x[中间]y"}));
    EXPECT_EQ(toUtf8List(PackageIndex::entriesIn(entries, toCoreString("插件"))),
              (std::vector<std::string>{"[插件]x", "[插件]y"}));
    // The category must match as a whole: "原" is merely the beginning of "原版" and selects nothing.
    EXPECT_TRUE(PackageIndex::entriesIn(entries, toCoreString("原")).isEmpty());
}

TEST(PackageIndexTest, TheIndexOfTwoLinesGivesTwoCategoriesAndFullEntries) {
    // What the context's index parser makes of "[原版]1.7.10.zip" and "[插件]x.zip".
    const Array<String> entries = list({u"[原版]1.7.10", u"[插件]x"});
    EXPECT_EQ(toUtf8List(PackageIndex::categories(entries)), (std::vector<std::string>{"原版", "插件"}));
    EXPECT_EQ(toUtf8(PackageIndex::categoryOf(String(u"[插件]x"))), "插件");
    EXPECT_EQ(toUtf8(PackageIndex::categoryOf(String(u""))), "");
    EXPECT_EQ(toUtf8(PackageIndex::categoryOf(String(u"abc"))), "");
}

TEST(PackageIndexTest, RowsCarryTheDownloadedMarkOfEachName) {
    const Array<String> names = list({u"[原版]1.7.10", u"[插件]x", u"[原版]1.8"});
    std::vector<std::string> asked;
    // The callback records its calls, so the last check shows that it is asked once per name and
    // in list order.
    const Array<PackageIndex::Row> rows = PackageIndex::rows(names, [&asked](const String& name) {
        asked.push_back(toUtf8(name));
        return name == u"[插件]x";
    });
    ASSERT_EQ(rows.count(), 3);
    EXPECT_EQ(rows[0], (PackageIndex::Row{String(u"[原版]1.7.10"), false}));
    EXPECT_EQ(rows[1], (PackageIndex::Row{String(u"[插件]x"), true}));
    EXPECT_EQ(rows[2], (PackageIndex::Row{String(u"[原版]1.8"), false}));
    EXPECT_EQ(asked, toUtf8List(names));
}

} // namespace
