#pragma once

#include <QColor>
#include <QString>

// The window theme. Style sheets are written with three colour names standing
// for the theme colour ("SIENNA"), a darker shade ("SADDLEBROWN") and a
// lighter one ("PERU"); the main window puts its own colour in their place.
class Theme {
public:
    // How much darker and lighter the two shades are, in each component.
    static constexpr int SHADE_STEP = 20;

    // The program's theme colour, #617f48, for every window and picture of
    // ours.
    static QColor color();
    // The colour with delta added to each component, kept within 0-255.
    static QColor shade(const QColor& color, int delta);
    // Every "SIENNA" replaced by "rgb(r,g,b)" of the colour, then every
    // "SADDLEBROWN" by the colour with each component SHADE_STEP lower, then
    // every "PERU" by it SHADE_STEP higher (components kept within 0-255).
    static QString apply(const QString& sheet, const QColor& color);
    // "rgb(r,g,b)" of the colour shifted by delta in each component, no blanks.
    static QString rgbText(const QColor& color, int delta);
};
