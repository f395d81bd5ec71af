#include "ui/logic/app/WebLinks.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"
#include "webtask/util/HostSettings.h"
#include "webtask/util/Version.h"

namespace {

using qk::core::String;
using qk::test::toUtf8;

// The query is rebuilt in key order, every key and value percent-encoded
// (underscores too), an earlier "ref" replaced.
TEST(WebLinksTest, TrackingKeysJoinTheQueryInKeyOrder) {
    const std::string ref = "ref=client%5Fv" + toUtf8(webtask::Version::current());
    const struct {
        const char16_t* url;
        std::string expected;
    } cases[] = {
        {u"http://site.example/entry?target=home",
         "http://site.example/entry?client%5Fsign=abc&" + ref + "&target=home"},
        {u"http://site.example/", "http://site.example/?client%5Fsign=abc&" + ref},
        {u"https://b.example/x?ref=old&a=1#top", "https://b.example/x?a=1&client%5Fsign=abc&" + ref + "#top"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toUtf8(WebLinks::withTracking(qk::net::URL(String(c.url)), String(u"abc"))), c.expected);
    }
}

TEST(WebLinksTest, SitePagesLieOnTheSiteHost) {
    const std::string host = toUtf8(webtask::HostSettings::siteHost());
    EXPECT_EQ(toUtf8(WebLinks::sitePage(u"/entry?target=help").toString()),
              "http://" + host + "/entry?target=help");
    EXPECT_EQ(toUtf8(WebLinks::siteRoot()), "http://" + host + "/");
}

} // namespace
