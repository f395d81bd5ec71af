/*
 * Passes texts through the application's clipboard in both directions and checks that a read with
 * no text to give fails and leaves the caller's string as it was.
 */
#include "ui/tunnel/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"
#include "tests/ui/common/support/UiTestSupport.h"

namespace {

using qk::core::String;
using qk::test::toUtf8;

TEST(QtClipboardTest, TextGoesInAndComesBackAsUnicode) {
    QtClipboard clipboard;
    for (const char* text : {"demo.tunnel.example:20001", "线路 ü", ""}) {
        ASSERT_TRUE(clipboard.setText(qk::test::toCoreString(text))) << text;
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
        // Starts non-empty, so that the empty text shows getText overwriting its target and not
        // just leaving it alone.
        String back(u"old");
        EXPECT_TRUE(clipboard.getText(&back)) << text;
        EXPECT_EQ(toUtf8(back), text);
    }
    EXPECT_FALSE(clipboard.getText(nullptr));
    // Nothing but an image: no text to give.
    QGuiApplication::clipboard()->clear();
    String kept(u"kept");
    EXPECT_FALSE(clipboard.getText(&kept));
    EXPECT_EQ(toUtf8(kept), "kept");
}

} // namespace
