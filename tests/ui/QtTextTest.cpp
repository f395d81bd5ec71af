/*
 * Checks the conversion between core strings and QString in both directions.
 */
#include "ui/QtText.h"

#include <gtest/gtest.h>

namespace {

using qk::core::String;

TEST(QtTextTest, ConvertsUnitForUnit) {
    // Six units but five code points: the pair 0xD83D 0xDE00 is one, and the lone 0xDC00 must
    // survive rather than become a replacement character.
    const char16_t units[] = {u'a', 0x4E2D, 0xD83D, 0xDE00, 0xDC00, u'z'}; // a lone low surrogate too
    const String text(units, 6);
    const QString q = toQString(text);
    ASSERT_EQ(q.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(q.at(i).unicode(), units[i]) << i;
    }
    EXPECT_EQ(fromQString(q), text);
    EXPECT_TRUE(toQString(String()).isEmpty());
    EXPECT_EQ(fromQString(QString()).length(), 0);
}

TEST(QtTextTest, FromQStringStopsAtTheFirstNul) {
    QString q = QStringLiteral("ab");
    q.append(QChar(u'\0'));
    q.append(QStringLiteral("cd"));
    EXPECT_EQ(fromQString(q), String(u"ab"));
}

} // namespace
