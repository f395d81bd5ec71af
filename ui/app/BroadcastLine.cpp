#include "ui/app/BroadcastLine.h"

#include <QRegularExpression>

#include "ui/common/QtText.h"

QString BroadcastLine::html(const webtask::Broadcast& broadcast, const QString& themeColorName) {
    const QString color = toQString(broadcast.color);
    QString line = QString::fromUtf8(TEMPLATE);
    line.replace(QStringLiteral("$URL$"), toQString(broadcast.url).toHtmlEscaped());
    line.replace(QStringLiteral("$COLOR$"), isColor(color) ? color : themeColorName);
    line.replace(QStringLiteral("$TITLE$"), toQString(broadcast.title).toHtmlEscaped());
    return line;
}

bool BroadcastLine::isColor(const QString& color) {
    static const QRegularExpression pattern(
        QStringLiteral("^(?:[A-Za-z]{1,32}|#[0-9A-Fa-f]{3}|#[0-9A-Fa-f]{6})$"));
    return pattern.match(color).hasMatch();
}

void BroadcastLine::rotate(qk::core::Array<webtask::Broadcast>& broadcasts) {
    if (broadcasts.count() < 2) {
        return;
    }
    webtask::Broadcast first = broadcasts[0];
    for (int i = 1; i < broadcasts.count(); ++i) {
        broadcasts[i - 1] = broadcasts[i];
    }
    broadcasts[broadcasts.count() - 1] = first;
}
