#include "ui/common/Theme.h"

#include <algorithm>

namespace {

constexpr int SHADE_STEP = 20;

} // namespace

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

QString Theme::rgbText(const QColor& color, int delta) {
    auto component = [delta](int value) { return QString::number(std::clamp(value + delta, 0, 255)); };
    return QStringLiteral("rgb(") + component(color.red()) + QLatin1Char(',') + component(color.green()) +
           QLatin1Char(',') + component(color.blue()) + QLatin1Char(')');
}
