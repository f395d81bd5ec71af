#include "ui/common/Theme.h"

#include <algorithm>

QColor Theme::color() {
    return QColor(97, 127, 72);
}

QString Theme::apply(const QString& sheet, const QColor& color) {
    QString themed = sheet;
    themed.replace(QStringLiteral("SIENNA"), rgbText(color, 0));
    themed.replace(QStringLiteral("SADDLEBROWN"), rgbText(color, -SHADE_STEP));
    themed.replace(QStringLiteral("PERU"), rgbText(color, SHADE_STEP));
    return themed;
}

QColor Theme::shade(const QColor& color, int delta) {
    auto component = [delta](int value) { return std::clamp(value + delta, 0, 255); };
    return QColor(component(color.red()), component(color.green()), component(color.blue()));
}

QString Theme::rgbText(const QColor& color, int delta) {
    const QColor shaded = shade(color, delta);
    return QStringLiteral("rgb(") + QString::number(shaded.red()) + QLatin1Char(',') +
           QString::number(shaded.green()) + QLatin1Char(',') + QString::number(shaded.blue()) +
           QLatin1Char(')');
}
