#pragma once

#include <functional>
#include <vector>

#include <QImage>
#include <QString>

// The program's own pictures, drawn with QPainter so that every image in the
// resource bundle can be made again from source. Each entry names the file in
// ui/resources, its size and how to paint it.
class Artwork {
public:
    struct Image {
        QString file;
        int width;
        int height;
        std::function<void(QImage&)> paint;
    };

    // Every picture of the bundle, in no particular order.
    static std::vector<Image> all();
    // A transparent ARGB picture of the entry's size, painted.
    static QImage render(const Image& image);
};
