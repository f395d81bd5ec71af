#pragma once

#include <QString>

#include "core/Array.h"
#include "webtask/model/Broadcast.h"

// The broadcast line of the status strip: one link in rich text made from a
// template. Everything in it comes from the web API, so the title is shown
// as text, the colour is used only when it is a colour, and the address stays
// inside its attribute.
class BroadcastLine {
public:
    static constexpr char TEMPLATE[] =
        "<html><head/><body><p><a href=\"$URL$\"><span style=\"text-decoration:none;color:$COLOR$;\">"
        "$TITLE$</span></a></p></body></html>";

    // The template with $URL$, $COLOR$ and $TITLE$ replaced: the address and
    // the title HTML-escaped, the colour when isColor accepts it, else the
    // theme colour's name.
    static QString html(const webtask::Broadcast& broadcast, const QString& themeColorName);
    // A colour name of letters only ("red", "SteelBlue") or "#rgb" / "#rrggbb".
    static bool isColor(const QString& color);
    // The first broadcast moves to the end; the others move up by one.
    static void rotate(qk::core::Array<webtask::Broadcast>& broadcasts);
};
