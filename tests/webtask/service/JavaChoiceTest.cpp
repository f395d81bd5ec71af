#include "webtask/service/JavaChoice.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/CorePrinters.h"
#include "tests/support/TestText.h"

using qk::core::Array;
using qk::core::String;
using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::JavaChoice;
using webtask::JavaRuntime;

namespace {

using Kind = JavaChoice::Kind;

const char* kindName(Kind kind) {
    return kind == Kind::FOUND ? "found" : kind == Kind::DOWNLOAD ? "download" : "unavailable";
}

// "home:version" items in search order.
Array<JavaRuntime> runtimes(const std::vector<std::string>& items) {
    Array<JavaRuntime> out;
    for (const std::string& item : items) {
        const size_t colon = item.find(':');
        out.append(JavaRuntime{toCoreString(item.substr(0, colon)), toCoreString(item.substr(colon + 1))});
    }
    return out;
}

Array<String> accepted() {
    Array<String> versions;
    versions.append(u"1.8");
    versions.append(u"1.7");
    return versions;
}

TEST(JavaChoiceTest, AcceptedVersionsFirstThenTheNewestOfEightOrLaterThenADownloadOnX86Only) {
    struct Case {
        const char* name;
        std::string architecture;
        std::vector<std::string> found;
        Kind kind;
        std::string home;
    };
    const Case cases[] = {
        {"the system's 17 and 25: the newest", "x86_64", {"/j17:17.0", "/j25:25.0"}, Kind::FOUND, "/j25"},
        {"the same on arm64", "aarch64", {"/j25:25.0", "/j17:17.0"}, Kind::FOUND, "/j25"},
        {"an accepted 1.7 before a newer runtime", "x86_64", {"/j21:21.0", "/j7:1.7"}, Kind::FOUND, "/j7"},
        {"1.8 in the program's folder before a 1.7",
         "x86_64",
         {"/j7:1.7", "/own8:1.8"},
         Kind::FOUND,
         "/own8"},
        {"the newest wherever it lies", "x86_64", {"/j17:17.0", "/own21:21.0"}, Kind::FOUND, "/own21"},
        {"equal versions: the first found", "x86_64", {"/a:11.0", "/b:11.0"}, Kind::FOUND, "/a"},
        {"nine, written the new way", "aarch64", {"/j9:9."}, Kind::FOUND, "/j9"},
        {"too old or unknown: a download", "x86_64", {"/j6:1.6", "/x:.", "/y:"}, Kind::DOWNLOAD, ""},
        {"too old or unknown on arm64: none", "aarch64", {"/j6:1.6", "/x:."}, Kind::UNAVAILABLE, ""},
        {"nothing on a 64-bit PC", "x86_64", {}, Kind::DOWNLOAD, ""},
        {"nothing on a 32-bit PC", "i686", {}, Kind::DOWNLOAD, ""},
        {"nothing on arm64", "aarch64", {}, Kind::UNAVAILABLE, ""},
        {"nothing on 32-bit arm", "armv7l", {}, Kind::UNAVAILABLE, ""},
        {"nothing and no machine name", "", {}, Kind::UNAVAILABLE, ""},
    };
    for (const Case& c : cases) {
        const JavaChoice::Decision decision =
            JavaChoice::decide(c.architecture, accepted(), runtimes(c.found));
        EXPECT_STREQ(kindName(decision.kind), kindName(c.kind)) << c.name;
        EXPECT_EQ(toUtf8(decision.home), c.home) << c.name;
        EXPECT_EQ(toUtf8(JavaChoice::pick(accepted(), runtimes(c.found))), c.home) << c.name;
    }
}

TEST(JavaChoiceTest, TheFeatureVersionOfEachVersionText) {
    const std::pair<const char*, int> cases[] = {
        {"1.8", 8}, {"1.7", 7}, {"17.0", 17}, {"25.0", 25}, {"11.0", 11}, {"9.", 9},
        {"1.", -1}, {".", -1},  {"", -1},     {"x.1", -1},  {"1.x", -1},  {"17", 17},
    };
    for (const auto& [text, feature] : cases) {
        EXPECT_EQ(JavaChoice::featureVersion(toCoreString(text)), feature) << text;
    }
}

} // namespace
