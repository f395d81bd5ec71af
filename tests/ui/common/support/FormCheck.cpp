/*
 * Looks up each table row below the root and compares the widget found with it; the root itself is
 * never matched.
 */
#include "tests/ui/common/support/FormCheck.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace qk::test {

void expectForm(QWidget* root, std::initializer_list<FormWidget> widgets) {
    for (const FormWidget& w : widgets) {
        const QString name = QString::fromLatin1(w.name);
        const QList<QWidget*> found = root->findChildren<QWidget*>(name);
        // Ends the whole check, so later rows go untested; a duplicate name fails like a missing
        // one.
        ASSERT_EQ(found.size(), 1) << w.name;
        QWidget* widget = found.first();
        EXPECT_STREQ(widget->metaObject()->className(), w.className) << w.name;
        ASSERT_NE(widget->parentWidget(), nullptr) << w.name;
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(w.parent)) << w.name;
        if (!w.geometry.isNull()) {
            EXPECT_EQ(widget->geometry(), w.geometry) << w.name;
        }
    }
}

} // namespace qk::test
