#include "ui/artwork/Artwork.h"

#include <algorithm>
#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "ui/common/Theme.h"

namespace {

// The window theme with its two shades, and the neutral tones of the light
// page sheet.
const QColor THEME = Theme::color();
const QColor THEME_DARK = Theme::shade(THEME, -Theme::SHADE_STEP);
const QColor THEME_LIGHT = Theme::shade(THEME, Theme::SHADE_STEP);
const QColor GLYPH_GREY(138, 138, 138);

// Both frame pictures are 22 x 22 and are cut into nine pieces at 7 px (the
// main window) or 8 px (the dialogs): the shadow stays within the outer 6 px
// and everything from pixel 6 inward is opaque, so either cut gives the same
// straight edges.
constexpr int FRAME_SIZE = 22;
// Both the reach of the fade and the index of the first opaque pixel: with a size of 22 the opaque
// square covers pixels 6 to 15.
constexpr int SHADOW_WIDTH = 6;

// The painter is destroyed on return, which ends its hold on the image before anyone else uses it.
// Antialiasing is on for each drawing; one that needs hard edges turns it off itself.
void withPainter(QImage& image, const std::function<void(QPainter&)>& draw) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    draw(painter);
}

// Round caps reach half the pen width past a line's ends, so a 1.7 px stroke is 0.85 px longer at
// each end than its coordinates say.
QPen roundPen(const QColor& color, double width) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Sets each pixel by its distance from the opaque square, whose edges lie at 6 and 16. Pixels
// inside become the sheet with its grey rim, those outside become shadow.
void paintShadowFrame(QImage& image) {
    const double inner0 = SHADOW_WIDTH;
    const double inner1 = FRAME_SIZE - SHADOW_WIDTH;
    for (int y = 0; y < FRAME_SIZE; ++y) {
        for (int x = 0; x < FRAME_SIZE; ++x) {
            // Measures from the pixel's centre: x = 5 gives 5.5, which is 0.5 outside the edge at
            // 6, while x = 6 gives 6.5 and lies inside.
            double cx = x + 0.5;
            double cy = y + 0.5;
            // The distance along one axis, 0 between the edges. Both axes count only in the
            // corners, where the root below rounds the shadow.
            double dx = std::max({inner0 - cx, 0.0, cx - inner1});
            double dy = std::max({inner0 - cy, 0.0, cy - inner1});
            double d = std::sqrt(dx * dx + dy * dy);
            // The exact comparison holds because inside the square both terms are the literal 0.0
            // picked by std::max.
            if (d == 0.0) {
                bool rim = x == SHADOW_WIDTH || y == SHADOW_WIDTH || x == FRAME_SIZE - SHADOW_WIDTH - 1 ||
                           y == FRAME_SIZE - SHADOW_WIDTH - 1;
                image.setPixelColor(x, y, rim ? QColor(206, 206, 206) : QColor(255, 255, 255));
                continue;
            }
            // The clamp is needed because the fade is squared: the corner pixel is 7.78 px away,
            // and its negative fade would turn into visible shadow again. Next to the middle of a
            // side, d = 0.5 gives 72 * 0.917 * 0.917, cut to alpha 60; at the outer edge, d = 5.5
            // gives 0.
            double fade = std::max(0.0, 1.0 - d / SHADOW_WIDTH);
            image.setPixelColor(x, y, QColor(0, 0, 0, static_cast<int>(72 * fade * fade)));
        }
    }
}

void paintFloatFrame(QImage& image) {
    withPainter(image, [](QPainter& p) {
        p.setPen(QPen(QColor(255, 255, 255, 46), 1));
        p.setBrush(QColor(38, 46, 32, 218));
        // The half-pixel inset lets the 1 px outline cover whole pixels: the right edge at 21.5
        // fills exactly pixel 21.
        p.drawRoundedRect(QRectF(0.5, 0.5, FRAME_SIZE - 1, FRAME_SIZE - 1), 6, 6);
    });
}

enum class ButtonState { NORMAL, HOVER, PRESSED };

// The title-strip buttons: white glyphs on the theme strip; hover and press
// lighten or darken the square (the close button turns red).
void paintStripButton(QImage& image, ButtonState state, bool danger,
                      const std::function<void(QPainter&)>& glyph) {
    withPainter(image, [&](QPainter& p) {
        // The normal state paints no background, so the strip behind the picture shows through.
        if (state != ButtonState::NORMAL) {
            QColor fill;
            if (danger) {
                fill = state == ButtonState::HOVER ? QColor(226, 84, 62) : QColor(190, 60, 43);
            } else {
                // Translucent white or black shifts whatever colour lies beneath, so these two
                // fills do not depend on the theme.
                fill = state == ButtonState::HOVER ? QColor(255, 255, 255, 44) : QColor(0, 0, 0, 44);
            }
            p.fillRect(image.rect(), fill);
        }
        // Pen and brush are set here for the glyph functions, which supply only geometry.
        p.setPen(roundPen(Qt::white, 1.7));
        p.setBrush(Qt::NoBrush);
        glyph(p);
    });
}

void closeGlyph(QPainter& p) {
    // Both strokes run from 9.5 to 18.5, which centres the cross on 14 in the 28 px picture.
    p.drawLine(QPointF(9.5, 9.5), QPointF(18.5, 18.5));
    p.drawLine(QPointF(18.5, 9.5), QPointF(9.5, 18.5));
}

void minimizeGlyph(QPainter& p) {
    p.drawLine(QPointF(9, 14.5), QPointF(19, 14.5));
}

void menuGlyph(QPainter& p) {
    for (double y : {9.5, 14.0, 18.5}) {
        p.drawLine(QPointF(9, y), QPointF(19, y));
    }
}

void paintUpgrade(QImage& image) {
    withPainter(image, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(THEME_LIGHT);
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.setPen(roundPen(Qt::white, 1.6));
        p.drawLine(QPointF(8, 12), QPointF(8, 4.5));
        p.drawLine(QPointF(4.8, 7.5), QPointF(8, 4.3));
        p.drawLine(QPointF(11.2, 7.5), QPointF(8, 4.3));
    });
}

// The message icons: a coloured disc or triangle with a white sign, 40 x 40.
void paintDisc(QPainter& p, const QColor& color) {
    // The light spot sits up and left of the disc's centre at (20, 20). The far rim is about 25.2
    // px from it, just inside the radius of 26, so the shade reaches nearly the plain colour
    // there.
    QRadialGradient shade(QPointF(16, 14), 26);
    shade.setColorAt(0, color.lighter(118));
    shade.setColorAt(1, color);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(QRectF(2, 2, 36, 36));
}

void paintInformation(QImage& image) {
    withPainter(image, [](QPainter& p) {
        paintDisc(p, QColor(58, 140, 206));
        // paintDisc has left the pen off, so the sign needs only a new brush.
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(20, 12.5), 2.6, 2.6);
        p.drawRoundedRect(QRectF(17.9, 17, 4.2, 13.5), 1.5, 1.5);
    });
}

void paintWarning(QImage& image) {
    withPainter(image, [](QPainter& p) {
        QPainterPath triangle;
        triangle.moveTo(20, 4);
        triangle.lineTo(37, 35);
        triangle.lineTo(3, 35);
        triangle.closeSubpath();
        // The thick pen with round joins is what rounds the triangle's corners; it adds 1.5 px on
        // each side, so the base spans 1.5 to 38.5 of the 40 px.
        p.setPen(QPen(QColor(226, 152, 44), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(236, 166, 56));
        p.drawPath(triangle);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(18.2, 13, 3.6, 12.5), 1.5, 1.5);
        p.drawEllipse(QPointF(20, 30), 2.2, 2.2);
    });
}

void paintQuestion(QImage& image) {
    withPainter(image, [](QPainter& p) {
        paintDisc(p, QColor(74, 150, 138));
        QPainterPath hook;
        hook.moveTo(14.5, 15.5);
        hook.cubicTo(14.5, 8.5, 25.5, 8.5, 25.5, 15);
        hook.cubicTo(25.5, 19.5, 20, 19.5, 20, 24.5);
        p.setPen(roundPen(Qt::white, 3.6));
        // The hook is an open path, and with a brush set drawPath would fill it as if it were
        // closed.
        p.setBrush(Qt::NoBrush);
        p.drawPath(hook);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The hook's round cap ends at y 26.3 and the dot starts at 28.2, which keeps the two
        // apart.
        p.drawEllipse(QPointF(20, 30.5), 2.3, 2.3);
    });
}

void paintComplete(QImage& image) {
    withPainter(image, [](QPainter& p) {
        paintDisc(p, QColor(88, 160, 66));
        p.setPen(roundPen(Qt::white, 3.6));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QVector<QPointF>{{11.5, 20.5}, {17.5, 26.5}, {28.5, 14}});
    });
}

void paintSetting(QImage& image) {
    withPainter(image, [](QPainter& p) {
        const QPointF centre(12, 11);
        QPainterPath gear;
        const int teeth = 8;
        // Sixteen steps of 22.5 degrees alternate between tooth tops at radius 9 and gaps at 6.8.
        // Each step adds two points 9.375 degrees to either side of its angle, an 18.75 degree
        // span, which leaves 3.75 degrees for the sloping flank. The divisor 2.4 must stay above
        // 2, or neighbouring spans would meet or overlap.
        for (int i = 0; i < teeth * 2; ++i) {
            double angle = M_PI * i / teeth;
            double radius = (i % 2 == 0) ? 9.0 : 6.8;
            double spread = M_PI / teeth / 2.4;
            for (double a : {angle - spread, angle + spread}) {
                QPointF point = centre + QPointF(radius * std::cos(a), radius * std::sin(a));
                // A lineTo on an empty path would start at (0, 0) and draw a stray edge from
                // there.
                if (gear.elementCount() == 0) {
                    gear.moveTo(point);
                } else {
                    gear.lineTo(point);
                }
            }
        }
        gear.closeSubpath();
        QPainterPath hole;
        hole.addEllipse(centre, 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(GLYPH_GREY);
        // Cuts the hole out of the shape instead of painting over it, so the background shows
        // through the gear.
        p.drawPath(gear.subtracted(hole));
    });
}

void paintCheckbox(QImage& image, bool on) {
    withPainter(image, [on](QPainter& p) {
        p.setPen(QPen(on ? THEME_DARK : QColor(184, 184, 184), 1));
        p.setBrush(on ? THEME : QColor(Qt::white));
        // A side of 12 from 0.5 puts the 1 px border on the outermost pixels of the 13 px picture.
        p.drawRoundedRect(QRectF(0.5, 0.5, 12, 12), 2, 2);
        if (on) {
            p.setPen(roundPen(Qt::white, 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(QVector<QPointF>{{3.2, 6.6}, {5.5, 9}, {9.8, 4}});
        }
    });
}

void paintDownArrow(QImage& image) {
    withPainter(image, [](QPainter& p) {
        p.setPen(roundPen(GLYPH_GREY, 1.6));
        p.drawPolyline(QVector<QPointF>{{4.5, 6.5}, {8, 10}, {11.5, 6.5}});
    });
}

void paintServers(QImage& image) {
    withPainter(image, [](QPainter& p) {
        for (int row = 0; row < 3; ++row) {
            // The slots start at y 6.5, 12 and 17.5 and are 4.5 high, which leaves 1 px between
            // them.
            QRectF slot(6, 6.5 + row * 5.5, 16, 4.5);
            p.setPen(Qt::NoPen);
            p.setBrush(GLYPH_GREY);
            p.drawRoundedRect(slot, 1.2, 1.2);
            p.setBrush(QColor(140, 200, 110));
            // Placed from the slot's own right edge and middle, so the light follows when the slot
            // is moved.
            p.drawEllipse(QPointF(slot.right() - 2.6, slot.center().y()), 1, 1);
        }
    });
}

void paintService(QImage& image) {
    withPainter(image, [](QPainter& p) {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(3, 4, 18, 12), 4, 4);
        QPainterPath tail;
        // The tail starts at y 15, one pixel above the bubble's lower edge at 16, so that the two
        // shapes overlap.
        tail.moveTo(7, 15);
        tail.lineTo(6, 20.5);
        tail.lineTo(12, 15);
        tail.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(GLYPH_GREY);
        // Filled as one united shape, since two antialiased fills could show a seam where they
        // meet.
        p.drawPath(bubble.united(tail));
        p.setBrush(Qt::white);
        for (double x : {8.0, 12.0, 16.0}) {
            p.drawEllipse(QPointF(x, 10), 1.3, 1.3);
        }
    });
}

void paintUser(QImage& image) {
    withPainter(image, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(GLYPH_GREY);
        p.drawEllipse(QPointF(8, 5), 3.2, 3.2);
        QPainterPath body;
        body.moveTo(1.5, 15.5);
        // With control points at y 9.5 the curve rises only three quarters of the way, to y 11,
        // which leaves a gap under the head, whose lower edge is at 8.2.
        body.cubicTo(1.5, 9.5, 14.5, 9.5, 14.5, 15.5);
        body.closeSubpath();
        p.drawPath(body);
    });
}

void paintCoin(QImage& image) {
    withPainter(image, [](QPainter& p) {
        // The bright spot lies up and left of the coin's centre, and the radius of 34 covers the
        // farthest rim, 31 px away.
        QRadialGradient gold(QPointF(18, 16), 34);
        gold.setColorAt(0, QColor(255, 226, 120));
        gold.setColorAt(1, QColor(214, 160, 38));
        p.setPen(QPen(QColor(176, 124, 24), 1.5));
        p.setBrush(gold);
        p.drawEllipse(QRectF(3, 3, 42, 42));
        p.setPen(QPen(QColor(190, 138, 30), 1.5));
        // Without this the inner ring and the letter's ring would be filled with the gradient
        // again.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(9, 9, 30, 30));
        // A "Q" of strokes: ring and tail.
        p.setPen(roundPen(QColor(160, 110, 18), 3.2));
        p.drawEllipse(QRectF(16.5, 15.5, 15, 15));
        p.drawLine(QPointF(26.5, 26.5), QPointF(31, 31.5));
    });
}

// The logo: a block seen from above a corner, with an arched gate in its right
// face: a game world with a way through.
void paintBlock(QPainter& p, double scale, double offsetX, double offsetY, bool onStrip) {
    // Maps the block's own coordinates into the picture. In the logo, (24, 24) becomes (3.4 + 24 *
    // 0.86, 3.0 + 24 * 0.86), about (24.0, 23.6), near the middle of the 48 px tile.
    auto at = [&](double x, double y) { return QPointF(offsetX + x * scale, offsetY + y * scale); };
    // The three faces share their edges and meet at (24, 24), so a corner has to be moved in every
    // face that uses it.
    QPolygonF top{at(24, 8), at(39, 16), at(24, 24), at(9, 16)};
    QPolygonF left{at(9, 16), at(24, 24), at(24, 41), at(9, 33)};
    QPolygonF right{at(24, 24), at(39, 16), at(39, 33), at(24, 41)};
    p.setPen(Qt::NoPen);
    // On the strip the block has no tile behind it and takes its own set of face colours.
    p.setBrush(onStrip ? QColor(255, 255, 255) : QColor(222, 240, 200));
    p.drawPolygon(top);
    p.setBrush(onStrip ? QColor(226, 236, 216) : QColor(250, 252, 246));
    p.drawPolygon(left);
    p.setBrush(onStrip ? QColor(190, 210, 172) : QColor(178, 206, 150));
    p.drawPolygon(right);
    QPainterPath gate;
    // The gate's foot rises 3 px over a width of 6, close to the slope of the face's lower edge,
    // so it appears to lie in that face.
    gate.moveTo(at(28.5, 36.2));
    gate.lineTo(at(28.5, 29.5));
    gate.cubicTo(at(28.5, 25), at(34.5, 22), at(34.5, 26.5));
    gate.lineTo(at(34.5, 33.2));
    gate.closeSubpath();
    p.setBrush(onStrip ? THEME_DARK : QColor(60, 84, 42));
    p.drawPath(gate);
}

void paintLogo(QImage& image) {
    withPainter(image, [](QPainter& p) {
        QLinearGradient fill(0, 0, 0, 48);
        fill.setColorAt(0, THEME_LIGHT);
        fill.setColorAt(1, THEME_DARK);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(1, 1, 46, 46), 10, 10);
        paintBlock(p, 0.86, 3.4, 3.0, false);
    });
}

void paintLogoCaption(QImage& image) {
    // There is no tile here, so the block is drawn larger: 30 units wide become 32.4 px, against
    // 25.8 px in the logo. The negative offsets bring it back to the middle.
    withPainter(image, [](QPainter& p) { paintBlock(p, 1.08, -1.9, -3.0, true); });
}

// Login banner: a sky over blocky hills, the name in the corner.
void paintBanner(QImage& image) {
    withPainter(image, [&image](QPainter& p) {
        const int w = image.width();
        const int h = image.height();
        QLinearGradient sky(0, 0, 0, h);
        sky.setColorAt(0, QColor(120, 176, 214));
        sky.setColorAt(1, QColor(214, 236, 246));
        p.fillRect(image.rect(), sky);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 244, 196));
        // The sun is placed from the right edge, x 298 at a width of 360, whereas the clouds have
        // fixed places.
        p.drawEllipse(QPointF(w - 62, 38), 16, 16);
        p.setBrush(QColor(255, 255, 255, 210));
        for (const QRectF& cloud :
             {QRectF(200, 26, 54, 12), QRectF(214, 18, 26, 12), QRectF(70, 46, 40, 10)}) {
            p.drawRoundedRect(cloud, 5, 5);
        }
        // The hills are made of whole-pixel squares; antialiasing is switched back on after them
        // for the text.
        p.setRenderHint(QPainter::Antialiasing, false);
        const int block = 12;
        // Draws one row of hills as columns 12 px wide: a grass cap of half a block, dirt below it
        // and darker specks in the dirt.
        auto hills = [&](double phase, double base, double amplitude, const QColor& grass,
                         const QColor& dirt) {
            for (int x = 0; x < w; x += block) {
                // Two sines of different length keep the outline from repeating evenly; their sum
                // stays within -1.5 and 1.5, so a row strays at most 1.5 amplitudes from its base.
                double wave = std::sin(x * 0.021 + phase) + 0.5 * std::sin(x * 0.053 + phase * 2);
                // The integer division snaps the height to the block grid. In the first row at x =
                // 0 the wave is about 1.22, so 96 - 14 * 1.22 gives 78, then 78 / 12 * 12 = 72.
                int top = static_cast<int>(base - amplitude * wave) / block * block;
                p.fillRect(x, top, block, block / 2, grass);
                // Runs half a block past the bottom, where the image clips it.
                p.fillRect(x, top + block / 2, block, h - top, dirt);
                for (int y = top + block; y < h; y += block) {
                    // Alternate block rows shift the speck by 5 px, to x + 2 or x + 7, so the
                    // specks do not form straight columns.
                    p.fillRect(x + ((y / block) % 2) * 5 + 2, y + 4, 3, 3, dirt.darker(112));
                }
            }
        };
        // The paler, higher row is painted first, so the nearer one covers its foot.
        hills(1.3, 96, 14, QColor(150, 190, 120), QColor(150, 128, 100));
        hills(4.1, 122, 10, QColor(106, 160, 70), QColor(128, 96, 62));
        p.setRenderHint(QPainter::Antialiasing, true);
        // Where this font is not installed, Qt substitutes another and the text comes out
        // differently.
        QFont font(QStringLiteral("DejaVu Sans"), 22, QFont::Bold);
        p.setFont(font);
        // A translucent copy, 1 px right and 2 px down, goes first as the shadow that keeps the
        // white text readable on the sky.
        p.setPen(QColor(0, 0, 0, 70));
        p.drawText(QPointF(21, 45), QStringLiteral("Quorvik"));
        p.setPen(Qt::white);
        p.drawText(QPointF(20, 43), QStringLiteral("Quorvik"));
    });
}

// Makes the entry for one state of a button: "btn_close" with "_hover" becomes
// "btn_close_hover.png".
Artwork::Image button(const QString& base, const char* suffix, ButtonState state, bool danger,
                      void (*glyph)(QPainter&)) {
    // Captures by value, because the paint function is called long after these parameters are
    // gone.
    return {base + QString::fromLatin1(suffix) + QStringLiteral(".png"), 28, 28,
            [=](QImage& image) { paintStripButton(image, state, danger, glyph); }};
}

void addButtonSet(std::vector<Artwork::Image>& out, const QString& base, bool danger,
                  void (*glyph)(QPainter&)) {
    out.push_back(button(base, "", ButtonState::NORMAL, danger, glyph));
    out.push_back(button(base, "_hover", ButtonState::HOVER, danger, glyph));
    out.push_back(button(base, "_pressed", ButtonState::PRESSED, danger, glyph));
}

} // namespace

// Builds a new list on each call: the 18 pictures named here and three states for each of the
// three strip buttons, 27 in all.
std::vector<Artwork::Image> Artwork::all() {
    std::vector<Image> images = {
        {QStringLiteral("icon_logo.png"), 48, 48, paintLogo},
        {QStringLiteral("icon_logo_caption.png"), 48, 48, paintLogoCaption},
        {QStringLiteral("bg_shadow.png"), FRAME_SIZE, FRAME_SIZE, paintShadowFrame},
        {QStringLiteral("bg_float.png"), FRAME_SIZE, FRAME_SIZE, paintFloatFrame},
        {QStringLiteral("banner.png"), 360, 150, paintBanner},
        {QStringLiteral("btn_upgrade.png"), 16, 16, paintUpgrade},
        {QStringLiteral("icon_information.png"), 40, 40, paintInformation},
        {QStringLiteral("icon_warning.png"), 40, 40, paintWarning},
        {QStringLiteral("icon_question.png"), 40, 40, paintQuestion},
        {QStringLiteral("icon_complete.png"), 40, 40, paintComplete},
        {QStringLiteral("icon_setting.png"), 24, 22, paintSetting},
        {QStringLiteral("icon_checkbox_on.png"), 13, 13, [](QImage& i) { paintCheckbox(i, true); }},
        {QStringLiteral("icon_checkbox_off.png"), 13, 13, [](QImage& i) { paintCheckbox(i, false); }},
        {QStringLiteral("icon_down_arrow_sample.png"), 16, 16, paintDownArrow},
        {QStringLiteral("btn_servers.png"), 28, 28, paintServers},
        {QStringLiteral("btn_service.png"), 24, 24, paintService},
        {QStringLiteral("icon_user.png"), 16, 16, paintUser},
        {QStringLiteral("icon_coin.png"), 48, 48, paintCoin},
    };
    // The true flag selects the red fills, which only the close button uses.
    addButtonSet(images, QStringLiteral("btn_close"), true, closeGlyph);
    addButtonSet(images, QStringLiteral("btn_min"), false, minimizeGlyph);
    addButtonSet(images, QStringLiteral("btn_menu"), false, menuGlyph);
    return images;
}

QImage Artwork::render(const Image& image) {
    QImage picture(image.width, image.height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before painting; what a painter leaves
    // untouched then stays transparent.
    picture.fill(Qt::transparent);
    image.paint(picture);
    return picture;
}
