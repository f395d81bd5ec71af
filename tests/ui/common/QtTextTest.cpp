#include "ui/common/QtText.h"

#include <gtest/gtest.h>

namespace {

using qk::core::String;

TEST(QtTextTest, ConvertsUnitForUnit) {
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

// The units that read as byte-order marks come through as they are, at the
// start too: a name beginning with one still matches its ban.
TEST(QtTextTest, LeadingByteOrderMarksAreTextLikeAnyOther) {
    for (const char16_t mark : {char16_t(0xFEFF), char16_t(0xFFFE)}) {
        const char16_t units[] = {mark, u'S', u't', mark};
        const String text(units, 4);
        const QString q = toQString(text);
        ASSERT_EQ(q.size(), 4) << int(mark);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(q.at(i).unicode(), units[i]) << int(mark) << " " << i;
        }
        EXPECT_EQ(fromQString(q), text);
    }
}

TEST(QtTextTest, FromQStringStopsAtTheFirstNul) {
    QString q = QStringLiteral("ab");
    q.append(QChar(u'\0'));
    q.append(QStringLiteral("cd"));
    EXPECT_EQ(fromQString(q), String(u"ab"));
}

} // namespace
