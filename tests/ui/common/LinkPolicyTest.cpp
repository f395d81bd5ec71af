/*
 * Checks which addresses count as web pages and that only those are passed on for opening, with a
 * catcher receiving them in the browser's place.
 */
#include "ui/common/LinkPolicy.h"

#include <QString>

#include <gtest/gtest.h>

#include "tests/ui/common/support/UiTestSupport.h"

namespace {

TEST(LinkPolicyTest, OnlyWebPagesCount) {
    const struct {
        const char* url;
        bool web;
    } cases[] = {
        {"http://example.com/", true}, {"https://example.com/a?b=c", true},
        {"HTTP://Example.com", true},  {"http://127.0.0.1:8080/x", true},
        {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
        {"ftp://example.com/", false}, {"mailto:a@b.c", false},
        {"http:///nohost", false},     {"", false},
        {"example.com", false},        {"data:text/html,hi", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LinkPolicy::isWebLink(QString::fromLatin1(c.url)), c.web) << c.url;
    }
}

TEST(LinkPolicyTest, OpensOnlyWebLinks) {
    // Must exist before the first link is opened, or that link would not reach its list.
    qk::test::UrlCatcher catcher;
    EXPECT_TRUE(LinkPolicy::openWebLink(QStringLiteral("https://example.com/page")));
    EXPECT_FALSE(LinkPolicy::openWebLink(QStringLiteral("file:///tmp/x")));
    ASSERT_EQ(catcher.urls().size(), 1);
    EXPECT_EQ(catcher.urls().first().toString(), QStringLiteral("https://example.com/page"));
}

} // namespace
