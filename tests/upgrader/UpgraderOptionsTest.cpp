/*
 * Tests how UpgraderOptions reads arguments of the form -name=value: the values it stores, the
 * defaults it fills in and the command lines it refuses. Tests go through parsed(), which turns
 * plain strings into the argument array, calls parse() and returns the options together with the
 * result. After a refusal, error() must hold a text.
 */
#include "upgrader/UpgraderOptions.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

namespace {

using qk::test::toCoreString;
using qk::test::toUtf8;
using qk::upgrader::UpgraderOptions;

// The options are returned after a failed parse too, because callers read error() from them.
UpgraderOptions parsed(const std::vector<std::string>& words, bool* ok) {
    qk::core::Array<qk::core::String> arguments;
    for (const std::string& word : words) {
        arguments.append(toCoreString(word));
    }
    UpgraderOptions options;
    *ok = options.parse(arguments);
    return options;
}

// The three command lines of the driver, as its argument lists carry them.
TEST(UpgraderOptionsTest, TheDriversCommandLines) {
    bool ok = false;
    // "-dir=" and "-compare=" come with empty values and must be accepted; an empty value is an
    // error just for options that need one, such as the URL here.
    UpgraderOptions compare = parsed({"-action=compare", "-color=#617f48", "-caption=检查更新",
                                      "-url=http://h/up/manifest.json", "-dir=", "-compare="},
                                     &ok);
    ASSERT_TRUE(ok) << toUtf8(compare.error());
    EXPECT_EQ(toUtf8(compare.action), "compare");
    EXPECT_EQ(toUtf8(compare.color), "#617f48");
    EXPECT_EQ(toUtf8(compare.caption), "检查更新");
    EXPECT_EQ(toUtf8(compare.url), "http://h/up/manifest.json");
    EXPECT_TRUE(compare.dir.isEmpty());
    // Neither -thread nor -retry is given, so both fields must hold the class defaults.
    EXPECT_EQ(compare.threads, UpgraderOptions::DEFAULT_THREADS);
    EXPECT_EQ(compare.tries, UpgraderOptions::DEFAULT_TRIES);

    // Here the numbers are given and must replace the defaults: 10 threads and 99 tries.
    UpgraderOptions upgrade =
        parsed({"-action=upgrade", "-color=#617f48", "-caption=应用升级", "-url=http://h/m.json",
                "-dir=/opt/z", "-compare=", "-run=/opt/z/ZOLV", "-thread=10", "-retry=99"},
               &ok);
    ASSERT_TRUE(ok) << toUtf8(upgrade.error());
    EXPECT_EQ(toUtf8(upgrade.run), "/opt/z/ZOLV");
    EXPECT_EQ(toUtf8(upgrade.dir), "/opt/z");
    EXPECT_EQ(upgrade.threads, 10);
    EXPECT_EQ(upgrade.tries, 99);

    // The download action takes its addresses from the list file, so it is valid without -url and
    // -dir.
    UpgraderOptions download = parsed({"-action=download", "-color=#617f48", "-caption=下载",
                                       "-list-file=/tmp/x/download_list.json", "-thread=10", "-retry=99"},
                                      &ok);
    ASSERT_TRUE(ok) << toUtf8(download.error());
    EXPECT_EQ(toUtf8(download.listFile), "/tmp/x/download_list.json");
}

TEST(UpgraderOptionsTest, ValuesAreTakenAsTheyStand) {
    bool ok = false;
    // A value may hold "=", blanks and quotes: only the first "=" separates.
    UpgraderOptions options =
        parsed({"-action=compare", "-url=http://h/a?x=1&y=\"2\"", "-caption=a b \"c\""}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(toUtf8(options.url), "http://h/a?x=1&y=\"2\"");
    EXPECT_EQ(toUtf8(options.caption), "a b \"c\"");
}

TEST(UpgraderOptionsTest, RefusedCommandLines) {
    // Each row breaks one rule: a known action is required, with its URL or list file not empty;
    // numbers must be whole, positive and free of trailing characters, so "5x" fails; unknown
    // names, bare words and options without "=" are refused.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-action=fetch", "-url=http://h/"},
        {"-action=compare"},
        {"-action=compare", "-url="},
        {"-action=download"},
        {"-action=download", "-list-file="},
        {"-action=download", "-list-file=/l", "-thread=0"},
        {"-action=download", "-list-file=/l", "-thread=-3"},
        {"-action=download", "-list-file=/l", "-thread=ten"},
        {"-action=download", "-list-file=/l", "-retry="},
        {"-action=download", "-list-file=/l", "-retry=5x"},
        {"-action=download", "-list-file=/l", "-speed=9"},
        {"-action=download", "-list-file=/l", "stray"},
        {"-action=download", "-list-file=/l", "-novalue"},
    };
    for (const auto& words : cases) {
        // Starts as the opposite of the expected result.
        bool ok = true;
        UpgraderOptions options = parsed(words, &ok);
        // Joins the words so that a failure names the command line it belongs to.
        std::string joined;
        for (const std::string& word : words) {
            joined += word + " ";
        }
        EXPECT_FALSE(ok) << joined;
        EXPECT_FALSE(options.error().isEmpty()) << joined;
    }
}

TEST(UpgraderOptionsTest, ThreadCountIsCapped) {
    bool ok = false;
    // Too many threads are lowered to the maximum and not refused, unlike 0 or -3, which are
    // errors. One try is the smallest count that is accepted.
    UpgraderOptions options = parsed({"-action=download", "-list-file=/l", "-thread=500", "-retry=1"}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(options.threads, UpgraderOptions::MAX_THREADS);
    EXPECT_EQ(options.tries, 1);
}

} // namespace
