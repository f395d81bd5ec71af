#include "ui/app/FontSubstitutions.h"

#include <QFont>
#include <QStringList>

void FontSubstitutions::install() {
    // WenQuanYi Micro Hei is what the setup installs; Noto CJK covers machines
    // that carry it instead. Both Windows names map to the same faces because
    // few Linux machines hold a Song-style CJK font.
    const QStringList faces = {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                               QStringLiteral("Noto Serif CJK SC")};
    QFont::insertSubstitutions(QStringLiteral("微软雅黑"), faces);
    QFont::insertSubstitutions(QStringLiteral("宋体"), faces);
}
