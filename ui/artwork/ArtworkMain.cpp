// Draws every picture of the resource bundle and writes the bundle's list:
//   zolv_artwork <ui folder> [SHEET.png]
// writes <ui folder>/resources/*.png and <ui folder>/resources.qrc, and with a
// second argument a contact sheet of every picture enlarged four times on the
// title strip's green and on white, for looking at them. The output is
// committed; run this again only when a picture changes.
#include <algorithm>
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QStringList>

#include "ui/artwork/Artwork.h"
#include "ui/common/Theme.h"

namespace {

constexpr int SHEET_SCALE = 4;
constexpr int SHEET_GAP = 8;

bool writeSheet(const QString& path) {
    constexpr int SHEET_WIDTH = 1200;
    constexpr int CELL = 48 * SHEET_SCALE + SHEET_GAP;
    const std::vector<Artwork::Image> images = Artwork::all();
    const int perRow = SHEET_WIDTH / CELL;
    const int rows = (static_cast<int>(images.size()) + perRow - 1) / perRow;
    // Each row twice (on green, then on white), then the wide pictures at twice their size.
    QImage sheet(SHEET_WIDTH, rows * 2 * CELL + 2 * 150 + 2 * SHEET_GAP, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int index = 0;
    int wideY = rows * 2 * CELL + SHEET_GAP;
    for (const Artwork::Image& image : images) {
        const QImage picture = Artwork::render(image);
        if (image.width > 100) {
            painter.drawImage(QPoint(SHEET_GAP, wideY), picture.scaled(picture.size() * 2));
            continue;
        }
        const int x = (index % perRow) * CELL + SHEET_GAP;
        const int y = (index / perRow) * 2 * CELL;
        painter.fillRect(x - SHEET_GAP / 2, y, CELL, CELL, Theme::color());
        const QImage big = picture.scaled(picture.size() * SHEET_SCALE);
        painter.drawImage(QPoint(x, y + SHEET_GAP / 2), big);
        painter.drawImage(QPoint(x, y + CELL + SHEET_GAP / 2), big);
        ++index;
    }
    painter.end();
    return sheet.save(path, "PNG");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: zolv_artwork <ui folder> [SHEET.png]\n");
        return 2;
    }
    // Text on the banner needs fonts, fonts need an application, and an
    // application needs a platform: offscreen works without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QDir ui(QString::fromLocal8Bit(argv[1]));
    if (!ui.mkpath(QStringLiteral("resources"))) {
        std::fprintf(stderr, "cannot create %s/resources\n", argv[1]);
        return 1;
    }
    QStringList files;
    for (const Artwork::Image& image : Artwork::all()) {
        const QString path = ui.filePath(QStringLiteral("resources/") + image.file);
        if (!Artwork::render(image).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        files << image.file;
    }
    std::sort(files.begin(), files.end());
    QString qrc = QStringLiteral("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n");
    for (const QString& file : files) {
        qrc += QStringLiteral("    <file>resources/%1</file>\n").arg(file);
    }
    qrc += QStringLiteral("</qresource>\n</RCC>\n");
    QFile list(ui.filePath(QStringLiteral("resources.qrc")));
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate) || list.write(qrc.toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(list.fileName()));
        return 1;
    }
    if (argc == 3 && !writeSheet(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%lld pictures written\n", static_cast<long long>(files.size()));
    return 0;
}
